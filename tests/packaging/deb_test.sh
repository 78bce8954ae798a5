#!/usr/bin/env bash
# The Debian package on this machine (as root): lintian finds no errors; it
# installs with dpkg -i; the programs, the manual pages and the desktop entry
# are there and the desktop database knows the zel: handler; xdg-open hands a
# zel: link to the installed kesta, which delivers it to a test cluster; and
# dpkg -r removes every file it installed.
#
#   tests/packaging/deb_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
failures=0
fail() {
  echo "FAIL [deb] $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP [deb] installing a package needs root" >&2
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zel-deb-test.XXXXXX")
cleanup() {
  dpkg -r "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
# Errors fail the test; the warnings left are explained in packaging/CMakeLists.txt.
lintian_status=0
report=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "== dpkg -i"
dpkg -r "$package" >/dev/null 2>&1 || true
# Minimal images may keep manual pages and documents out of every package.
dpkg -i --path-include="/usr/share/man/man1/*" --path-include="/usr/share/doc/$package/*" \
  "$deb" >/dev/null
mapfile -t files < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
for file in "${files[@]}"; do
  [ -e "$file" ] || fail "not installed: $file"
done
expect_eq "kesta" "$(command -v kesta)" /usr/bin/kesta
expect_eq "zel-bank --version" "$(zel-bank --version)" "zel-bank ${version%-*}"
expect_eq "man -w kesta" "$(man -w kesta)" /usr/share/man/man1/kesta.1.gz
expect_eq "man -w zel-bank" "$(man -w zel-bank)" /usr/share/man/man1/zel-bank.1.gz
[ -f /usr/share/applications/kesta.desktop ] || fail "no desktop entry"
desktop-file-validate /usr/share/applications/kesta.desktop || fail "desktop entry not valid"
# desktop-file-utils' trigger has rebuilt the desktop database.
grep -q '^x-scheme-handler/zel=.*kesta.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not know the zel: handler"

echo "== xdg-open 'zel://open%20y' in a sandboxed home"
# A test cluster on drive C: of a Wine-style prefix; ZELC is not installed, so
# kesta forwards at once.
prefix=$work/prefix
mkdir -p "$prefix/drive_c/Cluster" "$prefix/drive_c/Temp" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
printf 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n' \
  >"$prefix/drive_c/FileLoc"
printf 'Local ID=10.0.0.7\r\n' >"$prefix/drive_c/Cluster/STATUS"
home=$work/home
mkdir -p "$home/.config" "$home/.local/share"
# Only the installed desktop entry and the database the trigger built: no
# choice of the user's, no desktop environment, a display no server answers
# (xdg-open asks for a scheme handler only with a display).
sandbox=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS=/usr/share DISPLAY=:99
  WINEPREFIX="$prefix")
expect_eq "default handler" "$("${sandbox[@]}" xdg-mime query default x-scheme-handler/zel)" \
  kesta.desktop
"${sandbox[@]}" xdg-open 'zel://open%20y' || fail "xdg-open failed"
po=$prefix/drive_c/Cluster/PO.in
# xdg-open may return before kesta is done: wait (bounded) for the entry.
for _ in $(seq 100); do
  grep -q '^DO ' "$po" 2>/dev/null && break
  sleep 0.2
done
expect_eq "entries in the PO input" "$(grep -c '^--- Entry by VEZ Default on ' "$po" || true)" 1
expect_eq "lines after the header" "$(sed -n '2,$p' "$po" | tr -d '\r')" \
  "$(printf 'SET SOURCE = 10.0.0.7\nDO open%%20y')"
for _ in $(seq 100); do
  running=$(WINEPREFIX="$prefix" zel-bank query 'C:\Cluster\STATUS' 'Kesta running')
  [ "$running" = No ] && break
  sleep 0.2
done
expect_eq "Kesta running" "$running" No
expect_eq "Kesta path" "$(WINEPREFIX="$prefix" zel-bank query 'C:\Cluster\STATUS' 'Kesta path')" \
  'Z:\usr\bin\kesta.EXE'  # the folder, the base name and ".EXE", as on Windows

echo "== dpkg -r"
dpkg -r "$package" >/dev/null
for file in "${files[@]}"; do
  [ ! -e "$file" ] || fail "left behind: $file"
done
[ ! -e "/usr/share/doc/$package" ] || fail "left behind: /usr/share/doc/$package"
expect_eq "package status" "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)" ""
if grep -q 'kesta.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null; then
  fail "the desktop database still names kesta"
fi

if [ "$failures" -gt 0 ]; then
  echo "FAIL [deb] $failures check(s) failed" >&2
  exit 1
fi
echo "PASS [deb]"
