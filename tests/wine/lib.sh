# Shared by the end-to-end tests under Wine (sourced, not run).
#
# Environment:
#   WINEPREFIX     a booted Wine prefix (CTest runs each test in a private
#                  copy: run-in-private-prefix.sh); the tests put the
#                  cluster's files on its drive C: and clear them first
#   ZEL_WIN_BIN    folder of the Windows build (Kesta.exe, zel-bank.exe and
#                  the test programs)
#   ZEL_LINUX_BIN  folder of the Linux build (zel-bank), for the tests that
#                  run both builds side by side
#
# The test cluster: "C:\FileLoc" names the temporary folder C:\Temp, the
# STATUS databank C:\Cluster\STATUS and ZELC's PO input C:\Cluster\PO.in;
# the programs are installed in C:\Cluster.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
: "${WINEPREFIX:?WINEPREFIX must name a booted Wine prefix}"
export WINEPREFIX

TEST_NAME=$(basename "$0" .sh)
FAILURES=0

# Host path of a Windows path on drive C: ("C:\Cluster\PO.in").
host_path() {
  local rest=${1#?:}
  printf '%s/drive_c%s' "$WINEPREFIX" "${rest//\\//}"
}

fail() {
  echo "FAIL [$TEST_NAME] $*" >&2
  FAILURES=$((FAILURES + 1))
}

expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then
    fail "$1: got [$2], expected [$3]"
  fi
}

# Ends the test: status 0 when nothing failed.
finish() {
  if [ "$FAILURES" -eq 0 ]; then
    echo "PASS [$TEST_NAME]"
    exit 0
  fi
  echo "FAIL [$TEST_NAME] $FAILURES check(s) failed" >&2
  exit 1
}

# Writes the bytes of $2 (printf format) to the Windows path $1.
write_file() {
  local path
  path=$(host_path "$1")
  mkdir -p "$(dirname "$path")"
  printf "$2" >"$path"
}

read_file() {
  local path
  path=$(host_path "$1")
  if [ -f "$path" ]; then cat "$path"; fi
}

# A fresh cluster: the files of earlier tests removed, "C:\FileLoc" and a
# STATUS databank with this computer's "Local ID", the programs installed.
reset_cluster() {
  rm -rf "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')" "$(host_path 'C:\FileLoc')"
  mkdir -p "$(host_path 'C:\Cluster')" "$(host_path 'C:\Temp')"
  write_file 'C:\FileLoc' 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n'
  write_file 'C:\Cluster\STATUS' 'Local ID=10.0.0.7\r\n'
  cp "$ZEL_WIN_BIN/Kesta.exe" "$ZEL_WIN_BIN/zel-bank.exe" "$(host_path 'C:\Cluster')/"
}

# zel-bank.exe under Wine; its output without CR.
bank_win() {
  wine 'C:\Cluster\zel-bank.exe' "$@" | tr -d '\r'
}

# The Linux zel-bank on the same prefix; its output (UTF-8).
bank_linux() {
  "$ZEL_LINUX_BIN/zel-bank" "$@"
}

# Polls a command every 0.2 s until it succeeds; false after $1 seconds.
wait_until() {
  local seconds=$1
  shift
  local tries=$((seconds * 5))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.2
  done
}
