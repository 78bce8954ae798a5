#!/usr/bin/env bash
# Builds everything and runs every test: formatting check, the Linux build's
# tests, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# a bounded run of the databank fuzz target (skip with ZEL_SKIP_FUZZ=1),
# the packages built and tested with the real tools (skip with
# ZEL_SKIP_PACKAGES=1), and the Windows build's tests under Wine (skip with
# ZEL_SKIP_WINE=1, which leaves out the Windows installer's test too).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev clang-format xdg-utils \
  strace

echo "== formatting"
mapfile -t sources < <(git ls-files '*.cc' '*.h' 2>/dev/null || find . -name '*.cc' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

echo "== Linux build (with the benchmarks, so they keep compiling) and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ "${ZEL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzing the databank store against its model (bounded)"
  bash scripts/fuzz.sh 45
fi

if [ "${ZEL_SKIP_PACKAGES:-0}" != 1 ]; then
  echo "== packages and their tests"
  bash scripts/package-tests.sh
fi

if [ "${ZEL_SKIP_WINE:-0}" != 1 ] && [ -f scripts/wine-tests.sh ]; then
  echo "== Windows build and tests under Wine"
  bash scripts/wine-tests.sh
fi
echo "== all tests passed"
