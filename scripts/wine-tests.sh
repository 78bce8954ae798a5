#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and runs every Windows test under
# Wine, in a fresh Wine prefix booted once for the whole run:
#   1. the unit tests of the Windows build, through CTest (each test program in
#      a private copy of the prefix, tests/wine/run-in-private-prefix.sh);
#   2. the end-to-end tests of tests/wine/: the zel: URL handler, a cold
#      start (ZELC started and waited for), closing Kesta's window while it
#      waits, the Linux and Windows builds of zel-bank side by side on one
#      prefix, and the two builds of the literal peer (the test program that
#      writes databanks as the rest of the cluster does) doing the same.
# Everything runs on a virtual display (xvfb-run), since Kesta's window needs
# one. Installs the Debian packages it needs when they are missing.
#
# Environment: ZEL_WIN_BUILD (default build-win) and ZEL_WINLINUX_BUILD
# (default build-winlinux) name the build folders; ZEL_KEEP_PREFIX=1 keeps the
# Wine prefix for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${ZEL_WINE_TESTS_DISPLAY:-}" ]; then
  scripts/install-deps.sh wine wine64 g++-mingw-w64-x86-64-posix xvfb xauth cmake make g++ \
    googletest libgtest-dev
  exec env ZEL_WINE_TESTS_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

started=$(date +%s)
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
win_build=${ZEL_WIN_BUILD:-build-win}
linux_build=${ZEL_WINLINUX_BUILD:-build-winlinux}
elapsed() { echo "$(($(date +%s) - started)) s"; }

echo "== Windows build (MinGW-w64)"
cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win_build" -j"$jobs"
mkdir -p "$win_build/wine-tools"
x86_64-w64-mingw32-g++-posix -municode -static -O2 -Wall -Wextra \
  tests/wine/post_close.cc -o "$win_build/wine-tools/post_close.exe"

echo "== Linux zel-bank and literal_peer, for the tests of both builds side by side"
cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=ON >/dev/null
cmake --build "$linux_build" -j"$jobs" --target zel-bank literal_peer
echo "   built in $(elapsed)"

echo "== fresh Wine prefix"
work=$(mktemp -d "${TMPDIR:-/tmp}/zel-wine-tests.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would
# ask questions.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ "${ZEL_KEEP_PREFIX:-0}" = 1 ]; then
    echo "Wine prefix kept: $WINEPREFIX"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
echo "   booted in $(elapsed)"

failed=()
echo "== Windows unit tests under Wine"
if ! ctest --test-dir "$win_build" --output-on-failure -j"$jobs"; then
  failed+=("unit tests")
fi
echo "   done in $(elapsed)"

echo "== end-to-end tests under Wine"
export ZEL_WIN_BIN=$root/$win_build
export ZEL_LINUX_BIN=$root/$linux_build
export ZEL_WIN_TOOLS=$root/$win_build/wine-tools
for test in tests/wine/*_test.sh; do
  if ! bash "$test"; then failed+=("$test"); fi
done
wineserver -w

echo "== Windows tests took $(elapsed)"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "== all Windows tests passed"
