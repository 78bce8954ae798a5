#!/usr/bin/env bash
# The Linux build and the Windows build on one prefix: each reads what the
# other wrote, both write the same ANSI (Windows-1252) bytes, and a swap file
# (the write lock) makes the other build's writer wait.
source "$(dirname "$0")/lib.sh"
: "${ZEL_LINUX_BIN:?ZEL_LINUX_BIN must hold the Linux zel-bank}"

bank='C:\Cluster\Shared'
swap='C:\Temp\DSP.Cluster.Shared.TMP'
reset_cluster

# Each reads the other's writes; arguments and output are UTF-8 on Linux and
# the ANSI code page on Windows, the files ANSI either way.
bank_linux set "$bank" Greeting 'café'
expect_eq "Windows reads the Linux write" "$(bank_win query "$bank" Greeting)" \
  "$(printf 'caf\xe9')"
bank_win set "$bank" Farewell 'crème brûlée'
expect_eq "Linux reads the Windows write" "$(bank_linux query "$bank" farewell)" 'crème brûlée'
expect_eq "databank bytes" "$(od -An -tx1 "$(host_path "$bank")" | tr -d ' \n')" \
  "$(printf 'Greeting=caf\xe9\r\nFarewell=cr\xe8me br\xfbl\xe9e\r\n' | od -An -tx1 | tr -d ' \n')"

# The same bytes whichever build wrote them, through every way of writing:
# append, inscription in place, and rewrite (a longer value, a removal).
write_steps() {  # write_steps RUNNER DATABANK
  "$1" set "$2" 'Name' 'Zoë'
  "$1" set "$2" 'Place' 'Genève'
  "$1" set "$2" 'Name' 'Léa'
  "$1" set "$2" 'Place' 'Besançon à côté'
  "$1" remove "$2" 'Name'
  "$1" set "$2" 'Note' 'é'
}
write_steps bank_linux 'C:\Cluster\ByLinux'
write_steps bank_win 'C:\Cluster\ByWindows'
if ! cmp -s "$(host_path 'C:\Cluster\ByLinux')" "$(host_path 'C:\Cluster\ByWindows')"; then
  fail "the builds wrote different bytes: $(od -c "$(host_path 'C:\Cluster\ByLinux')") vs $(od -c "$(host_path 'C:\Cluster\ByWindows')")"
fi
expect_eq "bytes of the rewritten databank" \
  "$(od -An -tx1 "$(host_path 'C:\Cluster\ByWindows')" | tr -d ' \n')" \
  "$(printf 'Place=Besan\xe7on \xe0 c\xf4t\xe9\r\nNote=\xe9\r\n' | od -An -tx1 | tr -d ' \n')"

# A rewrite waits while the swap file of the databank exists, and goes ahead
# once its owner removes it (here after 3 seconds, well inside the 7-second
# limit after which a stale swap file is removed).
swap_wait() {  # swap_wait WRITER READER VALUE
  local writer=$1 reader=$2 value=$3
  local before
  before=$(cat "$(host_path "$bank")")
  write_file "$swap" ''
  "$writer" set "$bank" Greeting "$value" &
  local pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$writer did not wait for the swap file"
  fi
  expect_eq "databank while $writer waits" "$(cat "$(host_path "$bank")")" "$before"
  rm -f "$(host_path "$swap")"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$pid" || fail "$writer failed"
  expect_eq "$reader reads the value $writer wrote after the wait" \
    "$("$reader" query "$bank" Greeting | iconv -f "${4:-UTF-8}" -t UTF-8)" "$value"
}
swap_wait bank_linux bank_win 'café au lait, linux' WINDOWS-1252
swap_wait bank_win bank_linux 'café au lait, windows'
if grep -q TIMEOUT "$(host_path 'C:\Cluster\Database_IO.log')" 2>/dev/null; then
  fail "a swap file was removed as stale: $(cat "$(host_path 'C:\Cluster\Database_IO.log')")"
fi
finish
