#!/usr/bin/env bash
# Builds kesta and zel-bank, makes a demo cluster in ./demo and runs the relay
# on it: `kesta 'zel://open x'` finds the cluster main program ZELC installed
# but not running, starts it (a stand-in that registers after a second), waits
# for it, and appends the command to ZELC's PO input, which is shown at the end.
#
# Usage (as root on a fresh Debian machine, or as a user with sudo):
#   scripts/demo.sh ['zel://any command text']
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
url=${1:-zel://open x}

scripts/install-deps.sh cmake ninja-build g++

echo "== Building kesta and zel-bank (the programs as the Debian package has them: preset deb)"
cmake --preset deb >/dev/null
cmake --build --preset deb --target kesta zel-bank >/dev/null

# The demo cluster: a Wine-style prefix whose drive C: is demo/drive_c.
demo=$root/demo
if [ -e "$demo" ] && [ ! -e "$demo/dosdevices/c:" ]; then
  echo "$demo exists and is not a demo cluster; move it away first" >&2
  exit 1
fi
rm -rf "$demo"
mkdir -p "$demo/dosdevices" "$demo/drive_c/Cluster" "$demo/drive_c/Temp"
ln -s ../drive_c "$demo/dosdevices/c:"
export WINEPREFIX=$demo
unset ZEL

crlf() { sed 's/$/\r/'; }
crlf >"$demo/drive_c/FileLoc" <<'END'
Temporary path=C:\Temp
STATUS=C:\Cluster\STATUS
ZELC PO Input=C:\Cluster\ZELC PO.txt
END
crlf >"$demo/drive_c/Cluster/STATUS" <<'END'
Local ID=192.168.1.10
END
cp tests/stand_in_zelc.sh "$demo/drive_c/Cluster/ZELC"
cp build-deb/zel-bank "$demo/drive_c/Cluster/zel-bank"
"$demo/drive_c/Cluster/ZELC" install  # installed, not running

show() {  # show TITLE HOST_FILE
  echo "-- $1"
  tr -d '\r' <"$2" | sed 's/^/   /'
}
echo "== Demo cluster in ./demo (WINEPREFIX=$demo)"
show 'C:\FileLoc' "$demo/drive_c/FileLoc"
show 'C:\Cluster\STATUS (ZELC installed, not running)' "$demo/drive_c/Cluster/STATUS"

echo "== kesta '$url'"
started=$(date +%s.%N)
build-deb/kesta "$url"
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "   kesta ended after $elapsed s: it started ZELC and waited until ZELC registered"

show 'C:\Cluster\STATUS after the run (ZELC started and registered, Kesta unregistered)' \
  "$demo/drive_c/Cluster/STATUS"
echo "== The entry that arrived in ZELC's PO input (C:\\Cluster\\ZELC PO.txt)"
"$demo/drive_c/Cluster/ZELC" entries
