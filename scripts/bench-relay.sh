#!/usr/bin/env bash
# Benchmarks one relay run against the least a relay must do: a kesta run with
# ZELC already running (register, check ZELC, forward, unregister) beside a
# program that only appends the same three lines to a PO input file. Both are
# built with the same static runtime. Prints hyperfine's table and the ratio.
#
# Usage: scripts/bench-relay.sh [RUNS]   (default 500 runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}

scripts/install-deps.sh cmake make g++ libgtest-dev hyperfine

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target kesta po_append_baseline >/dev/null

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
export WINEPREFIX=$prefix
unset ZEL

kesta=$prefix/drive_c/Cluster/Kesta
baseline=$PWD/build-bench/po_append_baseline
json=$prefix/results.json
hyperfine -N --warmup 50 --runs "$runs" --export-json "$json" \
  -n relay "$kesta 'zel://open x'" \
  -n "three-line append" "$baseline $prefix/drive_c/Cluster/baseline.in"

# Mean, median and minimum of each command, in seconds, in the order run.
stat() { sed -n "s/.*\"$1\": *\([0-9.eE+-]*\).*/\1/p" "$json"; }
read -r -d '' -a means < <(stat mean) || true
read -r -d '' -a medians < <(stat median) || true
read -r -d '' -a mins < <(stat min) || true
awk -v a="${means[0]}" -v b="${means[1]}" -v c="${medians[0]}" -v d="${medians[1]}" \
    -v e="${mins[0]}" -v f="${mins[1]}" 'BEGIN {
  printf "relay / three-line append: mean %.2f ms / %.2f ms = %.2f, median %.2f / %.2f = %.2f, min %.2f / %.2f = %.2f\n",
         a * 1000, b * 1000, a / b, c * 1000, d * 1000, c / d, e * 1000, f * 1000, e / f }'
echo "machine: $(uname -srm), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
