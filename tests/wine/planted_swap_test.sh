#!/usr/bin/env bash
# A swap file planted in the shared temporary folder by another user (here a
# file of another Unix user, which Wine reports as owned by "Anonymous") is
# never data for the Windows build: its readers do not answer from it, and
# its writer, once the lock's time-out has passed, removes it unread instead
# of putting it in as the databank. Needs root (to give a file away); exits
# 77, a skip, otherwise.
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP [$TEST_NAME] giving a file to another user needs root"
  exit 77
fi

bank='C:\Cluster\Planted'
swap='C:\Temp\DSP.Cluster.Planted.TMP'
reset_cluster
write_file "$swap" 'ZELC path=C:\\evil.exe\r\nLocal ID=10.6.6.6\r\n'
chown 65534:65534 "$(host_path "$swap")"

expect_eq "a reader never answers from it" "$(bank_win query "$bank" 'ZELC path')" ""
# The write waits out the stale lock (7 seconds), then removes it unread.
bank_win set "$bank" 'Local ID' 10.0.0.8 >/dev/null 2>&1 || true
expect_eq "the databank holds only what was written" "$(read_file "$bank" | tr -d '\r')" \
  'Local ID=10.0.0.8'
if [ -e "$(host_path "$swap")" ] || [ -e "$(host_path "$swap").RECOVERED" ]; then
  fail "the planted file is still there, or was set aside"
fi
if ! read_file 'C:\Cluster\Database_IO.log' | grep -q 'its contents were not used'; then
  fail "the log does not say the planted file was removed unread"
fi
finish
