#!/usr/bin/env bash
# The Linux build and the Windows build on one prefix: each reads what the
# other wrote, both write the same ANSI (Windows-1252) bytes, a swap file
# (the write lock) makes the other build's writer wait, and every odd
# spelling of a name (trailing dots and spaces, device names, "C:NAME")
# reaches the same file, or the same refusal, from both.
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
# Odd names. For each, each build in turn sets "Odd" through the name from
# the folder FROM (C:\Cluster, or the prefix folder, which is on Z:) and
# must end with STATUS having changed exactly FILE on drive C: (nothing for
# a refusal); the other build must then read the value back through the
# same name. One entry in FILE after both writes shows they wrote one file.
mkdir -p "$(host_path 'C:\Clu ster ')"
# A file that an older Linux program made under a name Windows cannot open:
# no spelling may reach it.
printf 'Odd=stale\r\n' >"$(host_path 'C:\Cluster\STATUS.')"
# The checksums of the files on drive C: (outside C:\windows), the I/O log
# aside. (Checksums, not times: a write within one clock tick of a mark
# would not be newer than it.)
checksums() {
  (cd "$WINEPREFIX/drive_c" &&
    find . -maxdepth 2 -path ./windows -prune -o -type f ! -name Database_IO.log -print0 |
    xargs -0 -r md5sum | sort -k2)
}
# The files new or changed since the checksums $1 were taken.
changed_files() {
  diff <(printf '%s\n' "$1") <(checksums) | sed -n 's|^> [0-9a-f]*  \./||p' | sort -u || true
}
odd_name() {  # odd_name NAME FROM STATUS FILE
  local name=$1 status=$3 file=$4 dir writer reader got before
  case $2 in
    cluster) dir=$(host_path 'C:\Cluster') ;;
    outside) dir=$WINEPREFIX ;;
  esac
  for writer in bank_linux bank_win; do
    reader=bank_win
    [ "$writer" = bank_win ] && reader=bank_linux
    before=$(checksums)
    got=0
    (cd "$dir" && "$writer" set "$name" Odd "by $writer" >/dev/null 2>&1) || got=$?
    expect_eq "status of $writer set [$name] from $2" "$got" "$status"
    expect_eq "files changed by $writer set [$name] from $2" "$(changed_files "$before")" "$file"
    [ -n "$file" ] || continue
    expect_eq "entries in $file after $writer set [$name]" \
      "$(grep -c '^Odd=' "$WINEPREFIX/drive_c/$file")" 1
    expect_eq "$reader reads [$name] from $2 after $writer" \
      "$(cd "$dir" && "$reader" query "$name" Odd)" "by $writer"
  done
}
#        NAME                    FROM     STATUS FILE
odd_name 'C:\Cluster\STATUS.'     outside  0      'Cluster/STATUS'
odd_name 'C:\Cluster\STATUS '     outside  0      'Cluster/STATUS'
odd_name 'C:\Cluster\STATUS. .'   outside  0      'Cluster/STATUS'
odd_name 'c:/cluster./status'     outside  0      'Cluster/STATUS'
odd_name 'C:\Clu ster \x'         outside  0      'Clu ster /x'
odd_name 'C:\Clu ster\x'          outside  1      ''
odd_name 'C:\Cluster\...'         outside  1      ''
odd_name 'C:\Cluster\...\x'       outside  1      ''
odd_name 'CON'                    outside  2      ''
odd_name 'nul.txt'                outside  2      ''
odd_name 'COM1'                   outside  2      ''
odd_name 'LPT1.log'               outside  2      ''
odd_name 'C:\Cluster\con'         outside  2      ''
odd_name 'C:\Cluster\con\.'       outside  2      ''
odd_name 'AUX .txt'               outside  2      ''
odd_name 'C:STATUS'               cluster  2      ''
odd_name 'C:STATUS'               outside  2      ''
finish
