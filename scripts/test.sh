#!/usr/bin/env bash
# The test command: builds everything and runs every test, through the
# presets of CMakePresets.json, and says at the end how long each part took.
#   1. formatting (clang-format);
#   2. release: the Linux build and its tests (labels unit, e2e, durability,
#      fuzz), and the Debian package's (package, browser);
#   3. asan: the Linux tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   4. fuzz: the databank fuzz target for 45 seconds (scripts/fuzz.sh);
#   5. windows: the Windows build and its tests under Wine (label wine), and
#      the Windows installer's (package).
# Each ctest run prints the time its labels took.
# ZEL_SKIP_PACKAGES=1 leaves out the package and browser tests,
# ZEL_SKIP_FUZZ=1 the fuzzing, ZEL_SKIP_WINE=1 the Windows build and its
# tests. Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

deps=(cmake ninja-build ccache g++ libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xdg-utils strace dpkg-dev file gzip)
[ "${ZEL_SKIP_PACKAGES:-0}" = 1 ] || deps+=(lintian desktop-file-utils man-db)
[ "${ZEL_SKIP_FUZZ:-0}" = 1 ] || deps+=(clang libfuzzer-14-dev)
if [ "${ZEL_SKIP_WINE:-0}" != 1 ]; then
  deps+=(wine wine64 g++-mingw-w64-x86-64-posix googletest xvfb)
  [ "${ZEL_SKIP_PACKAGES:-0}" = 1 ] || deps+=(wixl msitools)
fi

started=$(date +%s)
stage_started=$started
stages=()
# stage NAME: the start of a part; the one before it ends.
stage() {
  local now
  now=$(date +%s)
  [ ${#stages[@]} -eq 0 ] || stages[-1]+=" $((now - stage_started)) s"
  stage_started=$now
  stages+=("$1:")
  echo "== $1"
}

stage "Debian packages (apt-get, when missing)"
scripts/install-deps.sh "${deps[@]}"

stage "formatting"
mapfile -t sources < <(git ls-files '*.cc' '*.h' 2>/dev/null || find . -name '*.cc' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

# ZEL_SKIP_PACKAGES=1: every label but the packages'.
no_packages=()
[ "${ZEL_SKIP_PACKAGES:-0}" != 1 ] || no_packages=(-LE 'package|browser')

# build_and_test PRESET [CTEST ARGS...]: configures and builds one preset,
# then runs its tests.
build_and_test() {
  local preset=$1
  shift
  stage "$preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  stage "$preset: tests"
  ctest --preset "$preset" "$@"
}

build_and_test release "${no_packages[@]}"
build_and_test asan

if [ "${ZEL_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzz: build, and fuzz the databank store against its model"
  bash scripts/fuzz.sh 45
fi

[ "${ZEL_SKIP_WINE:-0}" = 1 ] || build_and_test windows "${no_packages[@]}"

stage "done"
echo "== time taken, $(($(date +%s) - started)) s in all:"
printf '   %s\n' "${stages[@]:0:${#stages[@]}-1}"
echo "== all tests passed"
