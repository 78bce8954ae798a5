#!/usr/bin/env bash
# Measures the relay and the databank store against the size of the databank
# and plots the figures into docs/:
#
# 1. a relay run (`kesta 'zel://open x'`, ZELC registered as running) beside
#    the floor, a program that only appends the same three-line entry
#    in C with nothing but the C library
#    (tests/po_append_floor.c), with the STATUS databank padded to 1, 5,
#    10, 20, 30, 40 and 50 KB by other applications' entries ahead of the
#    cluster's and kesta's own keys; the two take turns run by run
#    (scripts/relay-vs-floor.py, JSON in hyperfine's export format);
# 2. the databank benchmarks (bench/databank_bench, Query and Set on 1 KB to
#    1 MB databanks; JSON);
# 3. for one relay run at a 1 KB and at a 30 KB STATUS and one floor run:
#    the system calls (strace -f -c), the files opened (strace -e
#    trace=openat), the calls by what they are for
#    (scripts/relay-breakdown.py) and the user-space instructions
#    (valgrind --tool=callgrind);
# 4. docs/bench-relay.png and docs/bench-databank.png, drawn by
#    scripts/plot-bench.py from the JSON files above (which can be re-run on
#    saved results), and the tables of the figures it plotted.
#
# Everything is built in `build-bench` (preset bench, Release); the results stay in
# RESULTS_DIR. A run takes about a minute on an idle 2-core machine, longer
# on a busy one.
#
# Usage: scripts/bench-plot.sh [RUNS] [RESULTS_DIR]
#   RUNS         runs of each command at each STATUS size (default 300)
#   RESULTS_DIR  where the JSON, strace and table files go
#                (default build-bench/results; emptied first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300}
results=${2:-build-bench/results}
sizes=(1 5 10 20 30 40 50)  # STATUS sizes, KB

scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev strace valgrind \
  python3-matplotlib

echo "== building (preset bench: Release, build-bench)"
cmake --preset bench >/dev/null
cmake --build --preset bench --target kesta po_append_floor databank_bench >/dev/null

rm -rf "$results"
mkdir -p "$results"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
floor=$PWD/build-bench/po_append_floor
unset ZEL

# make_cluster DIR KB: a Wine-style prefix in DIR with ZELC registered as
# running and kesta in C:\Cluster. STATUS holds entries of other applications
# ("Application NNN path=...", 70-odd bytes each) up to KB kilobytes, then the
# cluster's keys that kesta reads; kesta's own keys follow on its first run.
make_cluster() {
  local dir=$1 kb=$2
  mkdir -p "$dir/dosdevices" "$dir/drive_c/Cluster" "$dir/drive_c/Temp"
  ln -s ../drive_c "$dir/dosdevices/c:"
  printf 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n' \
    >"$dir/drive_c/FileLoc"
  local keys=$dir/cluster-keys
  printf 'Local ID=10.0.0.7\r\nZELC path=C:\\Cluster\\ZELC.EXE\r\nZELC running=Yes\r\n' >"$keys"
  local pad=$((kb * 1024 - $(stat -c %s "$keys")))
  awk -v pad="$pad" 'BEGIN {
    for (n = 100; ; ++n) {
      line = sprintf("Application %d path=C:\\Programs\\Cluster\\Application%d\\Program%d.exe\r\n", n, n, n)
      if (size + length(line) > pad) break
      printf "%s", line
      size += length(line)
    }
  }' >"$dir/drive_c/Cluster/STATUS"
  cat "$keys" >>"$dir/drive_c/Cluster/STATUS"
  cp build-bench/kesta "$dir/drive_c/Cluster/Kesta"
}

# The relay and the floor take turns run by run (scripts/relay-vs-floor.py),
# so that what else the machine does at the time weighs on both alike.
echo "== relay against the floor, STATUS of ${sizes[*]} KB ($runs runs each, taking turns)"
for kb in "${sizes[@]}"; do
  dir=$work/status-${kb}KB
  make_cluster "$dir" "$kb"
  /usr/bin/python3 scripts/relay-vs-floor.py --prefix "$dir" --name "$kb" --runs "$runs" \
    --warmup 30 --out "$results/relay-${kb}KB.json" --relay "$dir/drive_c/Cluster/Kesta" \
    --floor "$floor" "$dir/drive_c/Cluster/floor.in"
  echo "STATUS ${kb} KB after the runs: $(stat -c %s "$dir/drive_c/Cluster/STATUS") bytes"
done

echo "== databank store (Google Benchmark, 3 repetitions, medians)"
build-bench/bench/databank_bench --benchmark_min_time=0.2 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/databank.json" --benchmark_out_format=json

# next_second: waits for the clock's next second, so that the run after it
# is the first of its second and writes all it writes in a run (the running
# flag, the login time, the running flag again).
next_second() {
  sleep "$(awk -v ms="$(date +%3N)" 'BEGIN { printf "%.3f", (1000 - ms) / 1000 }')"
}

# trace NAME DIR COMMAND...: runs under strace in the prefix DIR, each the
# first of its second: keeps the system call table, the files opened
# (prefix shown as $WINEPREFIX) and the whole trace, which
# scripts/relay-breakdown.py sorts by what each call is for.
trace() {
  local name=$1 dir=$2
  shift 2
  next_second
  WINEPREFIX=$dir strace -f -c -o "$results/strace-$name.txt" "$@" >/dev/null 2>&1
  next_second
  WINEPREFIX=$dir strace -f -e trace=openat,open -o "$work/openat.txt" "$@" >/dev/null 2>&1
  sed "s|$dir|\$WINEPREFIX|g; s|$PWD|.|g" "$work/openat.txt" >"$results/openat-$name.txt"
  next_second
  WINEPREFIX=$dir strace -o "$results/trace-$name.txt" "$@" >/dev/null 2>&1
  next_second
  local instructions
  instructions=$(WINEPREFIX=$dir valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 \
    >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }')
  awk -v n="$name" -v i="$instructions" \
    '$NF == "total" { t = $4 } $NF == "openat" { o = $4 } $NF == "read" { r = $4 }
    END { printf "%s: %d system calls, %d openat, %d read, %.2f million instructions\n", n, t, o, r, i / 1e6 }' \
    "$results/strace-$name.txt"
}
echo "== system calls of one run (strace -f -c) and files opened"
{
  trace relay-1KB "$work/status-1KB" "$work/status-1KB/drive_c/Cluster/Kesta" 'zel://open x'
  trace relay-30KB "$work/status-30KB" "$work/status-30KB/drive_c/Cluster/Kesta" 'zel://open x'
  trace floor "$work/status-1KB" "$floor" "$work/status-1KB/drive_c/Cluster/floor.in"
} | tee "$results/strace-summary.txt"
echo "== the same runs' system calls by what they are for"
/usr/bin/python3 scripts/relay-breakdown.py "$results"/trace-relay-1KB.txt \
  "$results"/trace-relay-30KB.txt "$results"/trace-floor.txt | tee "$results/breakdown.txt"

echo "== machine"
{
  echo "nproc: $(nproc)"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  echo "kernel: $(uname -r)"
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$results/machine.txt"

echo "== plots"
# Debian's Python, which has matplotlib (a python3 earlier on PATH may not).
/usr/bin/python3 scripts/plot-bench.py --relay-png docs/bench-relay.png \
  --databank-png docs/bench-databank.png --databank "$results/databank.json" \
  "$results"/relay-*KB.json | tee "$results/tables.md"
echo "results in $results; plots in docs/bench-relay.png and docs/bench-databank.png"
