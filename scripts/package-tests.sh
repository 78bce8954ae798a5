#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and tests them with the real tools:
#   - the Debian package: lintian, dpkg -i, the installed files, xdg-open
#     delivering a zel: link, a newer package over it with apt, dpkg -r
#     (tests/packaging/deb_test.sh; needs root, as CI has); built twice, it
#     has the same bytes; Firefox ESR follows a zel: link to the installed
#     kesta (tests/packaging/firefox_test.sh; skipped, and said so, where
#     the browser cannot be installed);
#   - the Windows installer under Wine, in a fresh prefix: msiexec /i, the
#     registered handler, a zel: URL delivered, a newer installer over it,
#     msiexec /x (tests/packaging/msi_test.sh). ZEL_SKIP_WINE=1 leaves it out.
# The newer packages are built from the same tree with the next patch
# version (ZEL_PACKAGE_VERSION). Installs the Debian packages it needs when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

kinds=(deb)
[ "${ZEL_SKIP_WINE:-0}" = 1 ] || kinds+=(msi)
deps=(lintian desktop-file-utils xdg-utils man-db)
[ "${ZEL_SKIP_WINE:-0}" = 1 ] || deps+=(wine wine64 xvfb xauth msitools)
scripts/install-deps.sh "${deps[@]}"
# One time for every build, so that the same sources give the same bytes.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
bash scripts/package.sh "${kinds[@]}"
version=$(dpkg-deb -f dist/*.deb Version)
version=${version%-*}
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
echo "== the same packages as version $next"
ZEL_PACKAGE_VERSION=$next ZEL_DIST=dist-next ZEL_DEB_BUILD=build-deb-next \
  ZEL_MSI_BUILD=build-msi-next bash scripts/package.sh "${kinds[@]}"
echo "== the Debian package once more, in another folder"
ZEL_DIST=dist-again ZEL_DEB_BUILD=build-deb-again bash scripts/package.sh deb
echo "   packages built in $(elapsed)"

failed=()
skipped=()
echo "== the Debian package built twice is the same"
if cmp dist/*.deb dist-again/*.deb; then
  echo "PASS [reproducible]"
else
  echo "FAIL [reproducible] two builds of the Debian package differ" >&2
  failed+=("reproducible Debian package")
fi

echo "== Debian package test"
status=0
bash tests/packaging/deb_test.sh dist/*.deb dist-next/*.deb || status=$?
case $status in
  0) ;;
  77) skipped+=("Debian package") ;;
  *) failed+=("Debian package") ;;
esac

echo "== Firefox ESR follows a zel: link"
status=0
bash tests/packaging/firefox_test.sh dist/*.deb || status=$?
case $status in
  0) ;;
  77) skipped+=("Firefox") ;;
  *) failed+=("Firefox") ;;
esac

if [ "${ZEL_SKIP_WINE:-0}" != 1 ]; then
  echo "== Windows installer test under Wine (fresh prefix)"
  work=$(mktemp -d "${TMPDIR:-/tmp}/zel-msi-test.XXXXXX")
  run_msi_test() {
    export WINEPREFIX=$work/prefix WINEDEBUG=-all
    # No .NET or HTML engine: their installers would ask questions.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
    wineserver -w
    local status=0
    xvfb-run -a bash tests/packaging/msi_test.sh dist/*.msi "$version" dist-next/*.msi "$next" ||
      status=$?
    wineserver -k >/dev/null 2>&1 || true
    return $status
  }
  (run_msi_test) || failed+=("Windows installer")
  rm -rf "$work"
fi

echo "== package tests took $(elapsed)"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  echo "== package tests passed, but SKIPPED: ${skipped[*]}"
else
  echo "== all package tests passed"
fi
