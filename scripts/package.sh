#!/usr/bin/env bash
# Builds the packages into dist/:
#   scripts/package.sh [deb] [msi]      (both when none is named)
#   - deb: the Debian package (CPack), from a Linux build with Debian's hardening
#     flags (dpkg-buildflags), its dependencies found by dpkg-shlibdeps;
#   - msi: the Windows installer (wixl), from the MinGW-w64 cross build.
# Installs the Debian packages it needs when they are missing.
#
# The Debian package is reproducible: built again from the same tree with
# the same SOURCE_DATE_EPOCH (default: the time of the last commit), it has
# the same bytes.
#
# Environment: ZEL_DEB_BUILD (default build-deb) and ZEL_MSI_BUILD (default
# build-msi) name the build folders, ZEL_DIST (default dist) the folder the
# packages go to; ZEL_PACKAGE_VERSION (x.y.z) builds another version than
# the project's, for the package tests' upgrades.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
deb_build=${ZEL_DEB_BUILD:-build-deb}
msi_build=${ZEL_MSI_BUILD:-build-msi}
dist=${ZEL_DIST:-dist}
version_override=${ZEL_PACKAGE_VERSION:-}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb msi)
wants() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
for kind in "${kinds[@]}"; do
  case $kind in
    deb | msi) ;;
    *) echo "usage: scripts/package.sh [deb] [msi]" >&2 && exit 2 ;;
  esac
done

needs=(cmake make g++)
if wants deb; then needs+=(dpkg-dev file gzip); fi
if wants msi; then needs+=(g++-mingw-w64-x86-64-posix wixl); fi
scripts/install-deps.sh "${needs[@]}"

rm -rf "$dist"
mkdir -p "$dist"

if wants deb; then
  echo "== Debian package"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  # dpkg-buildflags maps this folder's path away; the build folder's goes
  # too, or the programs' build IDs would depend on where they were built.
  mkdir -p "$deb_build"
  build_map="-ffile-prefix-map=$(realpath "$deb_build")=build"
  # Given on every run (the environment's CXXFLAGS count only at the first).
  cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $build_map" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DZEL_VERSION_OVERRIDE="$version_override" >/dev/null
  cmake --build "$deb_build" -j"$jobs"
  rm -f "$deb_build"/*.deb
  (cd "$deb_build" && cpack -G DEB >/dev/null)
  cp "$deb_build"/*.deb "$dist"/
fi

if wants msi; then
  echo "== Windows installer"
  cmake -S . -B "$msi_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF \
    -DZEL_VERSION_OVERRIDE="$version_override" >/dev/null
  rm -f "$msi_build"/*.msi
  cmake --build "$msi_build" -j"$jobs" --target msi
  cp "$msi_build"/*.msi "$dist"/
fi

ls -l "$dist"
