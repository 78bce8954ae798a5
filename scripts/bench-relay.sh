#!/usr/bin/env bash
# Benchmarks one relay run against the least a relay must do: a kesta run with
# ZELC already running (register, check ZELC, forward, unregister) beside a
# program that only appends the same three lines to a PO input file. Both are
# built with the same static runtime. Prints hyperfine's table and the ratio,
# then, where strace and valgrind are installed, the system calls and the
# user-space instructions of one relay run (these two are repeatable on a busy
# machine; the times are not).
#
# Usage: scripts/bench-relay.sh [RUNS] [OTHER_KESTA]
#   RUNS         runs of each command (default 500)
#   OTHER_KESTA  another kesta binary (e.g. a build of an earlier commit) to
#                measure beside this one on the same cluster
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
other=${2:-}

scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev hyperfine

cmake --preset bench >/dev/null
cmake --build --preset bench --target kesta po_append_floor >/dev/null

# A cluster on a temporary Wine-style prefix, ZELC registered as running.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Cluster" "$prefix/drive_c/Temp"
ln -s ../drive_c "$prefix/dosdevices/c:"
printf 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n' \
  >"$prefix/drive_c/FileLoc"
printf 'Local ID=10.0.0.7\r\nZELC path=C:\\Cluster\\ZELC.EXE\r\nZELC running=Yes\r\n' \
  >"$prefix/drive_c/Cluster/STATUS"
cp build-bench/kesta "$prefix/drive_c/Cluster/Kesta"
[ -z "$other" ] || cp "$other" "$prefix/drive_c/Cluster/KestaOther"
export WINEPREFIX=$prefix
unset ZEL

kesta=$prefix/drive_c/Cluster/Kesta
baseline=$PWD/build-bench/po_append_floor
json=$prefix/results.json
commands=(-n relay "$kesta 'zel://open x'"
          -n "three-line append" "$baseline $prefix/drive_c/Cluster/baseline.in")
[ -z "$other" ] || commands+=(-n "other relay" "$prefix/drive_c/Cluster/KestaOther 'zel://open x'")
hyperfine -N --warmup 50 --runs "$runs" --export-json "$json" "${commands[@]}"

# Mean, median and minimum of each command, in seconds, in the order run.
stat() { sed -n "s/.*\"$1\": *\([0-9.eE+-]*\).*/\1/p" "$json"; }
read -r -d '' -a means < <(stat mean) || true
read -r -d '' -a medians < <(stat median) || true
read -r -d '' -a mins < <(stat min) || true
awk -v a="${means[0]}" -v b="${means[1]}" -v c="${medians[0]}" -v d="${medians[1]}" \
    -v e="${mins[0]}" -v f="${mins[1]}" 'BEGIN {
  printf "relay / three-line append: mean %.2f ms / %.2f ms = %.2f, median %.2f / %.2f = %.2f, min %.2f / %.2f = %.2f\n",
         a * 1000, b * 1000, a / b, c * 1000, d * 1000, c / d, e * 1000, f * 1000, e / f }'
if [ -n "$other" ]; then
  awk -v a="${means[2]}" -v b="${means[1]}" -v c="${medians[2]}" -v d="${medians[1]}" \
      -v e="${mins[2]}" -v f="${mins[1]}" 'BEGIN {
  printf "other relay / three-line append: mean %.2f ms / %.2f ms = %.2f, median %.2f / %.2f = %.2f, min %.2f / %.2f = %.2f\n",
         a * 1000, b * 1000, a / b, c * 1000, d * 1000, c / d, e * 1000, f * 1000, e / f }'
fi

# System calls (strace -c) and user-space instructions (callgrind) of one run.
count() {  # NAME COMMAND...
  local name=$1
  shift
  if command -v strace >/dev/null; then
    strace -f -c -o "$prefix/strace.txt" "$@" >/dev/null 2>&1 || true
    awk -v n="$name" '$NF == "total" { t = $4 } $NF == "newfstatat" { s = $4 }
      $NF == "openat" { o = $4 } $NF == "getdents64" { g = $4 }
      END { printf "%s: %d system calls (newfstatat %d, openat %d, getdents64 %d)\n", n, t, s, o, g }' \
      "$prefix/strace.txt"
  fi
  if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file="$prefix/callgrind.out" "$@" 2>&1 |
      sed -n "s/.*I *refs: *\([0-9,]*\).*/$name: \1 instructions/p"
  fi
}
count relay "$kesta" 'zel://open x'
[ -z "$other" ] || count "other relay" "$prefix/drive_c/Cluster/KestaOther" 'zel://open x'
count "three-line append" "$baseline" "$prefix/drive_c/Cluster/baseline.in"

echo "machine: $(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
