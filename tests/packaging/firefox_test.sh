#!/usr/bin/env bash
# A real browser hands a zel: link to the installed kesta: Debian's Firefox
# ESR, headless, in a fresh profile that gives zel: links to the system's
# handler without asking, opens a local page whose script follows a zel:
# link, and the entry arrives in a test cluster's PO input. Firefox finds the
# handler the way it does on a desktop, through the desktop database that
# the package's trigger built.
#
#   tests/packaging/firefox_test.sh PACKAGE.deb     (as root: it installs the package)
#
# Exit status 0 when it passed, 1 when it failed, 77 when it was skipped:
# Firefox ESR is not installed and cannot be (no root, no network), or the
# package is installed on the machine already (the test would remove it).
set -euo pipefail
source "$(dirname "$0")/machine_checks.sh"
source "$(dirname "$0")/test_cluster.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)

need_root firefox
leave_installed_copy_alone firefox "$package"
if ! command -v firefox-esr >/dev/null; then
  "$root/scripts/install-deps.sh" firefox-esr >/dev/null 2>&1 ||
    skip firefox "firefox-esr is not installed and apt-get could not install it"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zel-firefox-test.XXXXXX")
browser=
cleanup() {
  # The browser was started in a process group of its own: it and its
  # content processes end together.
  if [ -n "$browser" ]; then kill -- "-$browser" 2>/dev/null || true; fi
  dpkg -r "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "$deb" >/dev/null

# A test cluster; ZELC is not installed, so kesta forwards at once.
prefix=$work/prefix
make_test_cluster "$prefix"

# A fresh profile: zel: links go to the system's handler (not to a page),
# without the question that asks the user first.
mkdir -p "$work/profile" "$work/home/.config" "$work/home/.local/share"
cat >"$work/profile/user.js" <<'PREFS'
user_pref("network.protocol-handler.external.zel", true);
user_pref("network.protocol-handler.expose.zel", false);
user_pref("network.protocol-handler.warn-external.zel", false);
user_pref("security.external_protocol_requires_permission", false);
PREFS
cat >"$work/page.html" <<'PAGE'
<!DOCTYPE html>
<html><body>
<a id="link" href="zel:open%20from%20firefox">open from Firefox</a>
<script>document.getElementById("link").click();</script>
</body></html>
PAGE

echo "== firefox-esr --headless file://.../page.html"
home=$work/home
setsid env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS=/usr/share WINEPREFIX="$prefix" \
  firefox-esr --headless --no-remote --profile "$work/profile" "file://$work/page.html" \
  >"$work/firefox.log" 2>&1 &
browser=$!
# Bounded: a browser's first start in a fresh profile takes some seconds.
for _ in $(seq 600); do
  grep -q '^DO ' "$po" 2>/dev/null && break
  sleep 0.1
done
lines=$(sed -n '2,$p' "$po" 2>/dev/null | tr -d '\r')
if [ "$lines" != "$(printf 'SET SOURCE = 10.0.0.7\nDO open%%20from%%20firefox')" ]; then
  echo "FAIL [firefox] the PO input holds [$(cat "$po" 2>/dev/null)]; Firefox said:" >&2
  tail -n 20 "$work/firefox.log" >&2
  exit 1
fi
echo "PASS [firefox]"
