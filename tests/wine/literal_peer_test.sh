#!/usr/bin/env bash
# The Windows build of the literal peer (literal_peer.exe, a test program
# that writes databanks as the rest of the cluster does) behaves as the
# Linux build on one prefix: held at "moved", it has made the same swap file
# for each spelling of a databank's name; the same writes leave the same
# bytes; and killing the Wine process at a step leaves that step's files.
source "$(dirname "$0")/lib.sh"
: "${ZEL_LINUX_BIN:?ZEL_LINUX_BIN must hold the Linux literal_peer}"

cluster_dir=$(host_path 'C:\Cluster')
temp_dir=$(host_path 'C:\Temp')
fifos=$(mktemp -d "${TMPDIR:-/tmp}/zel-peer-fifos.XXXXXX")
trap 'rm -rf "$fifos"' EXIT
mkfifo "$fifos/in" "$fifos/out"

reset_cluster
cp "$ZEL_WIN_BIN/literal_peer.exe" "$ZEL_LINUX_BIN/literal_peer" "$cluster_dir/"

# peer BUILD ARGS...: the peer of BUILD (win or linux) in C:\Cluster, run
# from there.
peer() {
  local build=$1
  shift
  if [ "$build" = win ]; then
    (cd "$cluster_dir" && exec wine 'C:\Cluster\literal_peer.exe' "$@")
  else
    (cd "$cluster_dir" && exec ./literal_peer "$@")
  fi
}

# start_held BUILD ARGS...: starts the peer in the background with its input
# and output on pipes; PEER_PID is its process (the Wine process itself for
# the Windows build, since wine execs the program).
start_held() {
  local build=$1
  shift
  if [ "$build" = win ]; then
    (cd "$cluster_dir" && exec wine 'C:\Cluster\literal_peer.exe' "$@" <"$fifos/in" >"$fifos/out") &
  else
    (cd "$cluster_dir" && exec ./literal_peer "$@" <"$fifos/in" >"$fifos/out") &
  fi
  PEER_PID=$!
  exec {PEER_IN}>"$fifos/in"
  exec {PEER_OUT}<"$fifos/out"
}

# stopped_at STEP: true once the held peer prints "STOPPED STEP" (30 s at most).
stopped_at() {
  local line=""
  read -r -t 30 line <&"$PEER_OUT" || true
  [ "${line%$'\r'}" = "STOPPED $1" ]
}

# go_on: lets the held peer go on and waits for it to end.
go_on() {
  echo go >&"$PEER_IN"
  exec {PEER_IN}>&- {PEER_OUT}<&-
  wait "$PEER_PID" || fail "the peer ended with status $?"
}

# kill_held: kills the held peer where it stands.
kill_held() {
  kill -KILL "$PEER_PID"
  wait "$PEER_PID" 2>/dev/null || true
  exec {PEER_IN}>&- {PEER_OUT}<&-
}

# The databank in any letter case, so that each spelling starts afresh.
clear_race() { rm -f "$cluster_dir"/[Rr][Aa][Cc][Ee] "$(host_path 'C:\Temp\STATUS')"; }

# Swap file names: a name as given, the temporary path, the databank, the
# swap file expected, the databank's file name afterwards.
swap_cases=(
  'C:\Cluster\RACE|C:\Temp|C:\Cluster\RACE|DSP.Cluster.RACE.TMP|RACE'
  'RACE|C:\Temp|C:\Cluster\RACE|DSP.Root.RACE.TMP|RACE'
  'C:\Cluster\.\RACE|C:\Temp|C:\Cluster\RACE|DSP...RACE.TMP|RACE'
  'C:/Cluster/RACE|C:\Temp|C:\Cluster\RACE|DSP.Root.RACE.TMP|RACE'
  'c:\cluster\race|C:\Temp|C:\Cluster\RACE|DSP.cluster.RACE.TMP|race'
  'C:\Temp\\STATUS|C:\Temp\|C:\Temp\STATUS|DSP.Root.STATUS.TMP|STATUS'
)
for build in win linux; do
  for swap_case in "${swap_cases[@]}"; do
    IFS='|' read -r name temporary_path databank swap after_name <<<"$swap_case"
    clear_race
    write_file 'C:\FileLoc' "Temporary path=${temporary_path//\\/\\\\}\r\n"
    write_file "$databank" 'k=1\r\nother=2\r\n'
    start_held "$build" --stop-at moved remove "$name" k
    if stopped_at moved; then
      expect_eq "$build, $name: the temporary folder at \"moved\"" "$(ls "$temp_dir")" "$swap"
      go_on
    else
      fail "$build, $name: never stopped at \"moved\""
      kill_held
    fi
    rebuilt="${databank%\\*}\\$after_name"
    expect_eq "$build, $name: the databank afterwards" "$(read_file "$rebuilt" | od -c)" \
      "$(printf 'other=2\r\n' | od -c)"
    [ ! -e "$temp_dir/$swap" ] || fail "$build, $name: the swap file stayed"
  done
done
clear_race
write_file 'C:\FileLoc' 'Temporary path=C:\\Temp\r\n'

# The same writes, by each build on a databank of its own: appends,
# inscriptions, rewrites (a longer value, a removal, the removal of an empty
# entry by a query), each rewrite dropping what the line rules drop.
write_steps() {  # write_steps BUILD DATABANK
  write_file "$2" 'foreign line\r\n\r\n  \r\n=no key\r\nempty=\r\nb64=YWJj=\r\nk=abcdef\r\nK=2\r\n'
  peer "$1" set "$2" Name 'Zoë' >/dev/null
  peer "$1" set "$2" k 'xy' >/dev/null
  peer "$1" set "$2" Name 'a value longer than Zoë' >/dev/null
  peer "$1" set "$2" k 'XYZ' >/dev/null
  printf 'gap=\r\n' >>"$(host_path "$2")"
  expect_eq "$1 query" "$(peer "$1" query "$2" gap)" ""
  peer "$1" remove "$2" K >/dev/null
  expect_eq "$1 query" "$(peer "$1" query "$2" name | iconv -f "${3:-UTF-8}" -t UTF-8)" \
    'a value longer than Zoë'
}
write_steps win 'C:\Cluster\ByWindows' WINDOWS-1252
write_steps linux 'C:\Cluster\ByLinux'
expect_eq "bytes written by the Windows build" \
  "$(od -An -c "$(host_path 'C:\Cluster\ByWindows')")" \
  "$(printf 'foreign line\r\nName=a value longer than Zo\xeb\r\n' | od -An -c)"
if ! cmp -s "$(host_path 'C:\Cluster\ByLinux')" "$(host_path 'C:\Cluster\ByWindows')"; then
  fail "the builds wrote different bytes: $(od -c "$(host_path 'C:\Cluster\ByLinux')") vs $(od -c "$(host_path 'C:\Cluster\ByWindows')")"
fi

# The Windows zel-bank beside the peer, both given a spelling for which the
# peer's swap file is not ours: zel-bank holds its own lock, then waits for
# the peer's, and no entry of either is lost. (A name as given, the
# temporary path, the databank, our swap file.)
wait_cases=(
  'C:\Cluster\.\RACE|C:\Temp|C:\Cluster\RACE|DSP.Cluster.RACE.TMP'
  'C:/Cluster/RACE|C:\Temp|C:\Cluster\RACE|DSP.Cluster.RACE.TMP'
  'C:\Temp\\STATUS|C:\Temp\|C:\Temp\STATUS|DSP.Temp.STATUS.TMP'
)
for wait_case in "${wait_cases[@]}"; do
  IFS='|' read -r name temporary_path databank ours <<<"$wait_case"
  clear_race
  write_file 'C:\FileLoc' "Temporary path=${temporary_path//\\/\\\\}\r\n"
  for n in $(seq 200); do printf 'entry %d=%d\r\n' "$n" "$n"; done >"$(host_path "$databank")"
  start_held linux --stop-at moved set "$name" 'entry 7' 'a value longer than 7'
  if ! stopped_at moved; then
    fail "$name: the peer never stopped at \"moved\""
    kill_held
    continue
  fi
  # Its own lock first: once that is there, zel-bank waits for the peer's.
  (wine 'C:\Cluster\zel-bank.exe' set "$name" new 1 >/dev/null 2>&1) &
  bank=$!
  wait_until 30 test -e "$temp_dir/$ours" || fail "$name: zel-bank never took its own lock"
  kill -0 "$bank" 2>/dev/null || fail "$name: zel-bank did not wait for the peer's lock"
  go_on
  wait "$bank" || fail "$name: zel-bank ended with status $?"
  expect_eq "$name: the peer's value" "$(bank_linux query "$databank" 'entry 7')" \
    'a value longer than 7'
  expect_eq "$name: zel-bank's value" "$(bank_linux query "$databank" new)" 1
  expect_eq "$name: the other entries" \
    "$(tr -d '\r' <"$(host_path "$databank")" | grep -c '^entry [0-9]*=[0-9]*$')" 199
  expect_eq "$name: swap files afterwards" "$(ls "$temp_dir" | grep '^DSP' || true)" ""
done
clear_race
write_file 'C:\FileLoc' 'Temporary path=C:\\Temp\r\n'

# Killed in a rewrite, after its first kept line: the databank holds that
# line, the swap file the databank as it was.
write_file 'C:\Cluster\RACE' 'a=1\r\nk=short\r\nb=2\r\n'
start_held win --stop-at line:1 set 'C:\Cluster\RACE' k 'a much longer value'
if stopped_at line:1; then
  kill_held
else
  fail "never stopped at \"line:1\""
  kill_held
fi
wineserver -w
expect_eq "databank after the kill" "$(read_file 'C:\Cluster\RACE' | od -c)" \
  "$(printf 'a=1\r\n' | od -c)"
expect_eq "swap file after the kill" "$(read_file 'C:\Temp\DSP.Cluster.RACE.TMP' | od -c)" \
  "$(printf 'a=1\r\nk=short\r\nb=2\r\n' | od -c)"
finish
