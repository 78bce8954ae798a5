#!/usr/bin/env bash
# Builds the databank fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from the seed corpus in
# fuzz/corpus for a bounded time. A wrong answer, wrong file bytes, a lock
# left behind or a sanitizer report fails the run and leaves the input as
# crash-* in the fuzz build folder.
#
# Usage: scripts/fuzz.sh [SECONDS]     (default 45)
# The build is the preset fuzz (CMakePresets.json), in build-fuzz. Every
# test run replays the corpus without clang as well (the test
# databank_fuzz_corpus, label fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
build=build-fuzz

scripts/install-deps.sh cmake ninja-build clang libfuzzer-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The corpus grows while fuzzing: work on a copy, so the checkout stays as it is.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
cd "$build"
status=0
./fuzz/databank_fuzz -max_total_time="$seconds" -print_final_stats=1 "$corpus" >fuzz.log 2>&1 ||
  status=$?
grep -a -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|databank_fuzz:)' fuzz.log || true
if [ "$status" -ne 0 ]; then
  tail -n 40 fuzz.log
  echo "== fuzzing found a fault (the input is in $build/crash-*)"
  exit 1
fi
echo "== fuzzing found nothing in $seconds s"
