#!/usr/bin/env bash
# Measures what waiting for another writer's lock costs a zel-bank: how soon
# after the lock's release it goes on (wall clock), and the work of a
# 2-second wait: the user-space instructions (callgrind, repeatable on a busy
# machine, unlike CPU times) and the system calls (strace) that it adds to
# the same write made without waiting.
#
# Usage: scripts/bench-waits.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev valgrind strace
cmake --preset bench >/dev/null
cmake --build --preset bench --target zel-bank >/dev/null

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Cluster" "$prefix/drive_c/Temp"
ln -s ../drive_c "$prefix/dosdevices/c:"
printf 'Temporary path=C:\\Temp\r\n' >"$prefix/drive_c/FileLoc"
cp build-bench/zel-bank "$prefix/drive_c/Cluster/"
export WINEPREFIX=$prefix
unset ZEL
bank=$prefix/drive_c/Cluster/zel-bank
swap=$prefix/drive_c/Temp/DSP.Cluster.Bank.TMP
now_ms() { date +%s%3N; }

# Runs "zel-bank set" under $1 (a command prefix, may be empty), with the
# lock held for $2 seconds by "another writer" (0: free).
run_set() {
  local wrapper=$1 hold=$2
  printf 'a=1\r\n' >"$prefix/drive_c/Cluster/Bank"
  if [ "$hold" != 0 ]; then
    : >"$swap"
    (sleep "$hold" && rm -f "$swap" && now_ms >"$prefix/released") &
  fi
  $wrapper "$bank" set 'C:\Cluster\Bank' k v
  wait
}

echo "== going on after the lock's release (wall clock, lock held 2 s)"
for _ in $(seq "$runs"); do
  run_set "" 2
  ended=$(now_ms)
  echo "went on $((ended - $(cat "$prefix/released"))) ms after the release (process end included)"
done

echo "== the work of a 2-second wait"
free_i=$(run_set "valgrind --tool=callgrind --callgrind-out-file=/dev/null" 0 2>&1 |
  sed -n 's/.*I *refs: *//p' | tr -d ,)
wait_i=$(run_set "valgrind --tool=callgrind --callgrind-out-file=/dev/null" 2 2>&1 |
  sed -n 's/.*I *refs: *//p' | tr -d ,)
free_c=$(run_set "strace -f -c -o $prefix/calls" 0 >/dev/null 2>&1 && awk '/total/ {print $4}' "$prefix/calls")
wait_c=$(run_set "strace -f -c -o $prefix/calls" 2 >/dev/null 2>&1 && awk '/total/ {print $4}' "$prefix/calls")
echo "user-space instructions: $free_i without waiting, $wait_i with the wait: $((wait_i - free_i)) for 2 s"
echo "system calls: $free_c without waiting, $wait_c with the wait: $((wait_c - free_c)) for 2 s"
