#!/usr/bin/env bash
# The Windows installer under Wine (WINEPREFIX: a freshly booted prefix):
# msiexec installs it silently; the programs are under Program Files, the
# zel: URL handler is registered and Add/Remove Programs lists the product
# with its version; the desktop's start of a zel: URL delivers the entry to a
# test cluster. Then the newer installer goes over it: one product in the
# list, the newer one, its programs in place and the handler still
# delivering; msiexec /x removes the files and every key.
#
#   tests/packaging/msi_test.sh PACKAGE.msi VERSION NEWER.msi NEWER_VERSION
source "$(dirname "$0")/../wine/lib.sh"
windows_path() {  # the Windows path (drive Z:) of a host file
  local path
  path=Z:$(realpath "$1")
  printf '%s' "${path//\//\\}"
}
older_host=$(realpath "$1")
msi=$(windows_path "$1")
version=$2
newer_host=$(realpath "$3")
newer=$(windows_path "$3")
newer_version=$4
folder='C:\Program Files\ZEL scheme relay'
classes='HKLM\Software\Classes\zel'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The data of a registry value ("/ve" for the default one); "" when missing.
reg_value() {  # reg_value KEY /v NAME | reg_value KEY /ve
  wine reg query "$@" 2>/dev/null | tr -d '\r' | sed -n 's/^ .*REG_[A-Z_]* *//p' || true
}
key_exists() {
  wine reg query "$1" >/dev/null 2>&1
}
# The Add/Remove Programs keys of the product, one a line ("" when none).
arp_keys() {
  wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } /^ *DisplayName +REG_SZ +ZEL scheme relay$/ { print key }' ||
    true
}

wine msiexec /i "$msi" /qn || fail "msiexec /i ended with status $?"
wineserver -w
for program in Kesta.exe zel-bank.exe; do
  [ -f "$(host_path "$folder\\$program")" ] || fail "not installed: $folder\\$program"
done
expect_eq "zel-bank --version" "$(wine "$folder\\zel-bank.exe" --version | tr -d '\r')" \
  "zel-bank $version"

expect_eq "URL class" "$(reg_value "$classes" /ve)" 'URL:zel'
expect_eq "URL Protocol" "$(wine reg query "$classes" /v 'URL Protocol' 2>/dev/null | tr -d '\r' |
  grep -c '^ *URL Protocol *REG_SZ *$' || true)" 1
expect_eq "open command" "$(reg_value "$classes\\shell\\open\\command" /ve)" \
  "\"$folder\\Kesta.exe\" %1"
# Windows and Wine find URL handlers through HKEY_CLASSES_ROOT.
expect_eq "open command seen in HKCR" "$(reg_value 'HKCR\zel\shell\open\command' /ve)" \
  "\"$folder\\Kesta.exe\" %1"
# The product is listed once in Add/Remove Programs, with version $1.
expect_listed() {
  local arp
  arp=$(arp_keys)
  expect_eq "products in Add/Remove Programs" "$(printf '%s' "$arp" | grep -c . || true)" 1
  [ -z "$arp" ] || expect_eq "Add/Remove Programs version" \
    "$(reg_value "$(printf '%s' "$arp" | head -n 1)" /v DisplayVersion)" "$1"
}
expect_listed "$version"

# The test cluster; ZELC is installed and runs, so Kesta forwards at once.
rm -rf "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')"
mkdir -p "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')"
write_file 'C:\FileLoc' 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n'
write_file 'C:\Cluster\STATUS' 'Local ID=10.0.0.7\r\nZELC path=C:\\Cluster\\zelc.exe\r\nZELC running=Yes\r\n'

bank() { wine "$folder\\zel-bank.exe" "$@" | tr -d '\r'; }
# The desktop's start of LINK delivers "DO" TEXT as entry number N.
expect_delivered() {  # expect_delivered LINK TEXT N
  wine start /wait "$1"
  local po
  po=$(read_file 'C:\Cluster\PO.in')
  expect_eq "entries in the PO input" \
    "$(printf '%s' "$po" | grep -c '^--- Entry by VEZ Default on ' || true)" "$3"
  expect_eq "the last entry's lines" "$(printf '%s' "$po" | tail -n 2)" \
    "$(printf 'SET SOURCE = 10.0.0.7\r\nDO %s\r' "$2")"
  expect_eq "Kesta running" "$(bank query 'C:\Cluster\STATUS' 'Kesta running')" No
}
expect_delivered 'zel:open%20x' 'open%20x' 1
expect_eq "Kesta path" "$(bank query 'C:\Cluster\STATUS' 'Kesta path')" "$folder\\Kesta.EXE"

# The newer version over the older one: the older goes as the newer comes.
wine msiexec /i "$newer" /qn || fail "msiexec /i of the newer installer ended with status $?"
wineserver -w
expect_listed "$newer_version"
# The newer programs in place: each differs from the older one (it carries
# its version), and the installed one is the newer, byte for byte.
extracted=$(mktemp -d "${TMPDIR:-/tmp}/zel-msi-test.XXXXXX")
msiextract -C "$extracted/older" "$older_host" >/dev/null
msiextract -C "$extracted/newer" "$newer_host" >/dev/null
for program in Kesta.exe zel-bank.exe; do
  older_file=$(find "$extracted/older" -name "$program" | head -n 1)
  newer_file=$(find "$extracted/newer" -name "$program" | head -n 1)
  if cmp -s "$older_file" "$newer_file"; then fail "both installers hold the same $program"; fi
  cmp -s "$newer_file" "$(host_path "$folder\\$program")" || fail "not the newer $program"
done
rm -rf "$extracted"
# Nothing else of the older version (Kesta's own I/O log aside).
expect_eq "files in $folder" \
  "$(ls "$(host_path "$folder")" | grep -vx 'Database_IO.log' | tr '\n' ' ')" "Kesta.exe zel-bank.exe "
expect_eq "zel-bank --version" "$(bank --version)" "zel-bank $newer_version"
expect_eq "open command" "$(reg_value "$classes\\shell\\open\\command" /ve)" \
  "\"$folder\\Kesta.exe\" %1"
expect_delivered 'zel:open%20y' 'open%20y' 2
# The older version is refused over the newer one, which stays.
status=0
wine msiexec /i "$msi" /qn || status=$?
wineserver -w
[ "$status" -ne 0 ] || fail "the older installer went over the newer one"
expect_listed "$newer_version"
expect_eq "zel-bank --version after the older installer" "$(bank --version)" \
  "zel-bank $newer_version"

# Kesta's I/O log is its own file, not the installer's: it would keep the
# folder after uninstalling.
rm -f "$(host_path "$folder\\Database_IO.log")"
wine msiexec /x "$newer" /qn || fail "msiexec /x ended with status $?"
wineserver -w
[ ! -e "$(host_path "$folder")" ] || fail "left behind: $folder ($(ls "$(host_path "$folder")"))"
for key in "$classes" 'HKCR\zel'; do
  if key_exists "$key"; then fail "left behind: $key"; fi
done
[ -z "$(arp_keys)" ] || fail "left behind: the Add/Remove Programs entry $(arp_keys)"
finish
