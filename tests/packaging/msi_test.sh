#!/usr/bin/env bash
# The Windows installer under Wine (WINEPREFIX: a freshly booted prefix):
# msiexec installs it silently; the programs are under Program Files, the
# zel: URL handler is registered and Add/Remove Programs lists the product
# with its version; the desktop's start of a zel: URL delivers the entry to a
# test cluster; msiexec /x removes the files and every key.
#
#   tests/packaging/msi_test.sh PACKAGE.msi VERSION
source "$(dirname "$0")/../wine/lib.sh"
msi=Z:$(realpath "$1")
msi=${msi//\//\\}
version=$2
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
# The Add/Remove Programs key of the product ("" when there is none).
arp_key() {
  wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } /^ *DisplayName +REG_SZ +ZEL scheme relay$/ { print key; exit }' ||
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
arp=$(arp_key)
if [ -z "$arp" ]; then
  fail "no Add/Remove Programs entry"
else
  expect_eq "Add/Remove Programs version" "$(reg_value "$arp" /v DisplayVersion)" "$version"
fi

# The test cluster; ZELC is installed and runs, so Kesta forwards at once.
rm -rf "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')"
mkdir -p "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')"
write_file 'C:\FileLoc' 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n'
write_file 'C:\Cluster\STATUS' 'Local ID=10.0.0.7\r\nZELC path=C:\\Cluster\\zelc.exe\r\nZELC running=Yes\r\n'

wine start /wait 'zel://open%20x'
po=$(read_file 'C:\Cluster\PO.in')
expect_eq "entries in the PO input" "$(printf '%s' "$po" | grep -c '^--- Entry by VEZ Default on ' ||
  true)" 1
expect_eq "lines after the header" "$(printf '%s' "$po" | sed -n '2,$p')" \
  "$(printf 'SET SOURCE = 10.0.0.7\r\nDO open%%20x\r')"
bank() { wine "$folder\\zel-bank.exe" "$@" | tr -d '\r'; }
expect_eq "Kesta running" "$(bank query 'C:\Cluster\STATUS' 'Kesta running')" No
expect_eq "Kesta path" "$(bank query 'C:\Cluster\STATUS' 'Kesta path')" "$folder\\Kesta.EXE"

# Kesta's I/O log is its own file, not the installer's: it would keep the
# folder after uninstalling.
rm -f "$(host_path "$folder\\Database_IO.log")"
wine msiexec /x "$msi" /qn || fail "msiexec /x ended with status $?"
wineserver -w
[ ! -e "$(host_path "$folder")" ] || fail "left behind: $folder ($(ls "$(host_path "$folder")"))"
for key in "$classes" 'HKCR\zel'; do
  if key_exists "$key"; then fail "left behind: $key"; fi
done
[ -z "$(arp_key)" ] || fail "left behind: the Add/Remove Programs entry $(arp_key)"
finish
