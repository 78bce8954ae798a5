#!/usr/bin/env bash
# Builds the packages into dist/:
#   scripts/package.sh [deb] [msi]      (both when none is named)
#   - deb: the Debian package (CPack), from the preset deb (folder build-deb):
#     the programs with Debian's hardening flags, its dependencies found by
#     dpkg-shlibdeps;
#   - msi: the Windows installer (wixl), from the MinGW-w64 cross build (the
#     preset windows, folder build-win).
# Installs the Debian packages it needs when they are missing.
#
# The Debian package is reproducible: built again from the same tree with
# the same SOURCE_DATE_EPOCH (default: the time of the last commit,
# packaging/debian/source-date.cmake), it has the same bytes.
#
# Environment: ZEL_DIST (default dist) names the folder the packages go to;
# ZEL_PACKAGE_VERSION (x.y.z) builds another version than the project's.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${ZEL_DIST:-dist}

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb msi)
wants() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
for kind in "${kinds[@]}"; do
  case $kind in
    deb | msi) ;;
    *) echo "usage: scripts/package.sh [deb] [msi]" >&2 && exit 2 ;;
  esac
done

needs=(cmake ninja-build g++)
if wants deb; then needs+=(dpkg-dev file gzip); fi
if wants msi; then needs+=(g++-mingw-w64-x86-64-posix googletest wixl); fi
scripts/install-deps.sh "${needs[@]}"

rm -rf "$dist"
mkdir -p "$dist"

if wants deb; then
  echo "== Debian package"
  rm -f build-deb/*.deb
  cmake --workflow --preset deb >/dev/null
  cp build-deb/*.deb "$dist"/
fi

if wants msi; then
  echo "== Windows installer"
  rm -f build-win/*.msi
  cmake --workflow --preset msi >/dev/null
  cp build-win/*.msi "$dist"/
fi

ls -l "$dist"
