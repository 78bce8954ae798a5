#!/usr/bin/env bash
# The Debian package on this machine (as root): lintian finds no errors; it
# installs with dpkg -i; the programs, the manual pages and the desktop entry
# are there and the desktop database knows the zel: handler; xdg-open hands a
# zel: link to the installed kesta, which delivers it to a test cluster. Then
# the newer package goes over it with apt: its programs and files in place,
# nothing of the older one left, the handler still the default and still
# delivering; and dpkg -r removes every file either of them installed.
#
#   tests/packaging/deb_test.sh PACKAGE.deb NEWER.deb
#
# Exit status 0 when it passed, 1 when it failed, 77 when it was skipped: it
# needs root, and it leaves a machine that has the package installed
# already alone.
set -euo pipefail
source "$(dirname "$0")/machine_checks.sh"
source "$(dirname "$0")/test_cluster.sh"
deb=$(realpath "$1")
newer=$(realpath "$2")
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
newer_version=$(dpkg-deb -f "$newer" Version)
failures=0
fail() {
  echo "FAIL [deb] $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"
}

need_root deb
leave_installed_copy_alone deb "$package"
dpkg --compare-versions "$newer_version" gt "$version" ||
  { echo "FAIL [deb] $newer_version is not newer than $version" >&2 && exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zel-deb-test.XXXXXX")
cleanup() {
  dpkg -r "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The files a package holds, as installed paths.
package_files() {
  dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./|/|'
}
# Minimal images may keep manual pages and documents out of every package.
keep_docs=(--path-include="/usr/share/man/man1/*" --path-include="/usr/share/doc/$package/*")

echo "== lintian"
# Errors fail the test; the warnings left are explained in packaging/CMakeLists.txt.
lintian_status=0
report=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "== dpkg -i"
dpkg -i "${keep_docs[@]}" "$deb" >/dev/null
mapfile -t files < <(package_files "$deb")
for file in "${files[@]}"; do
  [ -e "$file" ] || fail "not installed: $file"
done
expect_eq "kesta" "$(command -v kesta)" /usr/bin/kesta
expect_eq "zel-bank --version" "$(zel-bank --version)" "zel-bank ${version%-*}"
expect_eq "man -w kesta" "$(man -w kesta)" /usr/share/man/man1/kesta.1.gz
expect_eq "man -w zel-bank" "$(man -w zel-bank)" /usr/share/man/man1/zel-bank.1.gz
[ -f /usr/share/applications/kesta.desktop ] || fail "no desktop entry"
desktop-file-validate /usr/share/applications/kesta.desktop || fail "desktop entry not valid"

# A test cluster on drive C: of a Wine-style prefix; ZELC is not installed, so
# kesta forwards at once.
prefix=$work/prefix
make_test_cluster "$prefix"
home=$work/home
mkdir -p "$home/.config" "$home/.local/share"
# Only the installed desktop entry and the database the trigger built: no
# choice of the user's, no desktop environment, a display no server answers
# (xdg-open asks for a scheme handler only in a desktop session).
sandbox=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS=/usr/share DISPLAY=:99
  WINEPREFIX="$prefix")

# The zel: handler is the default one, and xdg-open hands it a link whose
# entry then arrives.
check_handler() {  # check_handler LINK DO-LINE ENTRIES
  # desktop-file-utils' trigger has rebuilt the desktop database.
  grep -q '^x-scheme-handler/zel=.*kesta.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not know the zel: handler"
  expect_eq "default handler" "$("${sandbox[@]}" xdg-mime query default x-scheme-handler/zel)" \
    kesta.desktop
  "${sandbox[@]}" xdg-open "$1" || fail "xdg-open $1 failed"
  # xdg-open may return before kesta is done: wait (bounded) for the entry.
  for _ in $(seq 100); do
    [ "$(grep -c '^DO ' "$po" 2>/dev/null)" = "$3" ] && break
    sleep 0.2
  done
  expect_eq "entries in the PO input" "$(grep -c '^--- Entry by VEZ Default on ' "$po" || true)" "$3"
  expect_eq "the last entry's lines" "$(tail -n 2 "$po" | tr -d '\r')" \
    "$(printf 'SET SOURCE = 10.0.0.7\n%s' "$2")"
  local running
  for _ in $(seq 100); do
    running=$(WINEPREFIX="$prefix" zel-bank query 'C:\Cluster\STATUS' 'Kesta running')
    [ "$running" = No ] && break
    sleep 0.2
  done
  expect_eq "Kesta running" "$running" No
}

echo "== xdg-open 'zel:open%20y' in a sandboxed home"
check_handler 'zel:open%20y' 'DO open%20y' 1
expect_eq "Kesta path" "$(WINEPREFIX="$prefix" zel-bank query 'C:\Cluster\STATUS' 'Kesta path')" \
  'Z:\usr\bin\kesta.EXE'  # the folder, the base name and ".EXE", as on Windows

echo "== apt-get install the newer package ($newer_version) over it"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::="${keep_docs[0]}" -o Dpkg::Options::="${keep_docs[1]}" "$newer" >/dev/null
expect_eq "installed version" "$(dpkg-query -W -f='${Version}' "$package")" "$newer_version"
expect_eq "zel-bank --version" "$(zel-bank --version)" "zel-bank ${newer_version%-*}"
# Every file of the newer package in place, byte for byte; none of the older
# one left that the newer one does not hold.
mkdir "$work/newer"
dpkg-deb -x "$newer" "$work/newer"
mapfile -t newer_files < <(package_files "$newer")
for file in "${newer_files[@]}"; do
  cmp -s "$work/newer$file" "$file" || fail "not the newer package's: $file"
done
for file in "${files[@]}"; do
  if [ ! -e "$work/newer$file" ] && [ -e "$file" ]; then fail "left of the older package: $file"; fi
done
expect_eq "files the package owns" "$(dpkg -L "$package" | sort | tr '\n' ' ')" \
  "$(dpkg-deb -c "$newer" | awk '{print $6}' | sed 's|^\./|/|; s|/$||; s|^$|/.|' | sort | tr '\n' ' ')"
echo "== xdg-open 'zel:open%20z' after the upgrade"
check_handler 'zel:open%20z' 'DO open%20z' 2

echo "== dpkg -r"
dpkg -r "$package" >/dev/null
for file in "${files[@]}" "${newer_files[@]}"; do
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
