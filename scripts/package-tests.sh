#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and tests them with the real tools:
#   - the Debian package: lintian, dpkg -i, the installed files, xdg-open
#     delivering a zel: link, dpkg -r (tests/packaging/deb_test.sh; needs
#     root, as CI has);
#   - the Windows installer under Wine, in a fresh prefix: msiexec /i, the
#     registered handler, a zel: URL delivered, msiexec /x
#     (tests/packaging/msi_test.sh). ZEL_SKIP_WINE=1 leaves it out.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

kinds=(deb)
[ "${ZEL_SKIP_WINE:-0}" = 1 ] || kinds+=(msi)
deps=(lintian desktop-file-utils xdg-utils man-db)
[ "${ZEL_SKIP_WINE:-0}" = 1 ] || deps+=(wine wine64 xvfb xauth)
scripts/install-deps.sh "${deps[@]}"
bash scripts/package.sh "${kinds[@]}"
version=$(dpkg-deb -f dist/*.deb Version)
version=${version%-*}
echo "   packages built in $(elapsed)"

failed=()
echo "== Debian package test"
bash tests/packaging/deb_test.sh dist/*.deb || failed+=("Debian package")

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
    xvfb-run -a bash tests/packaging/msi_test.sh dist/*.msi "$version" || status=$?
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
echo "== all package tests passed"
