#!/usr/bin/env bash
# Measures a cold start: kesta finds ZELC installed but not running, starts it
# and waits until it registers. The stand-in ZELC (tests/prompt_stand_in.cc)
# registers the moment it starts and notes the time right after its write of
# "ZELC running=Yes"; the figure of a run is the time from there to kesta's
# end, as the shell that started kesta sees it. On Linux, and under Wine
# (Kesta.exe with its window, on a virtual display, in a fresh Wine prefix).
#
# Usage: scripts/bench-cold-start.sh [RUNS] [OTHER_KESTA] [OTHER_KESTA_EXE]
#   RUNS             runs of each program (default 20)
#   OTHER_KESTA      another Linux kesta (e.g. a build of an earlier commit),
#                    measured the same way after this one
#   OTHER_KESTA_EXE  the same for Kesta.exe under Wine
# ZEL_SKIP_WINE=1 leaves Wine out. The figures of every run and a summary
# (median, minimum, maximum in ms) go to stdout and to
# build-bench/results/cold-start.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-20}
other=${2:-}
other_exe=${3:-}
skip_wine=${ZEL_SKIP_WINE:-0}

if [ "$skip_wine" != 1 ] && [ -z "${ZEL_COLD_START_DISPLAY:-}" ]; then
  scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev wine \
    wine64 g++-mingw-w64-x86-64-posix googletest xvfb xauth
  exec env ZEL_COLD_START_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
[ "$skip_wine" = 1 ] && scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev \
  libbenchmark-dev

cmake --preset bench >/dev/null
cmake --build --preset bench --target kesta prompt_stand_in >/dev/null
if [ "$skip_wine" != 1 ]; then
  # The Windows build of the test command (preset windows, build-win).
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target kesta prompt_stand_in >/dev/null
fi

results=$root/build-bench/results
mkdir -p "$results"
out=$results/cold-start.txt
: >"$out"
say() { echo "$*" | tee -a "$out"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zel-cold-start.XXXXXX")
cleanup() {
  [ "$skip_wine" = 1 ] || WINEPREFIX=$work/wine wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# A cluster on drive C of the prefix $1 (its drive_c): ZELC installed, its PO
# input, the programs in C:\Cluster.
make_cluster() {
  local drive=$1/drive_c
  mkdir -p "$drive/Cluster" "$drive/Temp"
  printf 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n' \
    >"$drive/FileLoc"
}

# `measure NAME DRIVE_C COMMAND...` runs the command (a kesta run) RUNS times,
# each on a STATUS with ZELC not running, and notes the time from the
# stand-in's "Yes" to the command's end. "No " leaves room for "Yes": the
# stand-in writes it in place, with one write, and notes its time right
# after. A run in which ZELC registered before kesta's first look after
# starting it needed no wait at all: its figure is about 0, or below 0 when
# kesta ended before the stand-in had noted its time.
measure() {
  local name=$1 drive=$2
  shift 2
  local figures=()
  for _ in $(seq "$runs"); do
    printf 'Local ID=10.0.0.7\r\nZELC path=C:\\Cluster\\ZELC.EXE\r\nZELC running=No \r\n' \
      >"$drive/Cluster/STATUS"
    rm -f "$drive/Cluster/ZELC.yes"
    "$@" >/dev/null 2>&1
    local ended
    ended=$(now_us)
    # The stand-in notes its time after the write that ends kesta's wait.
    for _ in $(seq 500); do
      [ -s "$drive/Cluster/ZELC.yes" ] && break
      sleep 0.01
    done
    local yes
    yes=$(tr -d '\r\n' <"$drive/Cluster/ZELC.yes")
    figures+=("$(((ended - yes) / 1000))")
  done
  say "$name: from ZELC's \"Yes\" to kesta's end, ms, $runs runs: ${figures[*]}"
  printf '%s\n' "${figures[@]}" | sort -n | awk -v name="$name" '
    { v[NR] = $1 }
    END { printf "%s: median %d ms, min %d ms, max %d ms\n", name,
          (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }' |
    tee -a "$out"
}

say "== Linux ($(uname -r))"
linux=$work/linux
mkdir -p "$linux/dosdevices"
ln -s ../drive_c "$linux/dosdevices/c:"
make_cluster "$linux"
cp build-bench/prompt_stand_in "$linux/drive_c/Cluster/ZELC"
cp build-bench/kesta "$linux/drive_c/Cluster/Kesta"
[ -z "$other" ] || cp "$other" "$linux/drive_c/Cluster/KestaOther"
(
  export WINEPREFIX=$linux
  unset ZEL
  measure "kesta" "$linux/drive_c" "$linux/drive_c/Cluster/Kesta" 'zel://open x'
  [ -z "$other" ] ||
    measure "other kesta ($other)" "$linux/drive_c" "$linux/drive_c/Cluster/KestaOther" 'zel://open x'
)

if [ "$skip_wine" != 1 ]; then
  say "== Wine ($(wine --version 2>/dev/null))"
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w
  make_cluster "$WINEPREFIX"
  cluster=$WINEPREFIX/drive_c/Cluster
  cp build-win/prompt_stand_in.exe "$cluster/ZELC.EXE"
  cp build-win/Kesta.exe "$cluster/Kesta.exe"
  [ -z "$other_exe" ] || cp "$other_exe" "$cluster/KestaOther.exe"
  # One run first, so that every measured run finds Wine's server running.
  wine 'C:\Cluster\Kesta.exe' 'zel://warm up' >/dev/null 2>&1
  measure "Kesta.exe" "$WINEPREFIX/drive_c" wine 'C:\Cluster\Kesta.exe' 'zel://open x'
  [ -z "$other_exe" ] ||
    measure "other Kesta.exe ($other_exe)" "$WINEPREFIX/drive_c" \
      wine 'C:\Cluster\KestaOther.exe' 'zel://open x'
fi
echo "figures in $out"
