#!/usr/bin/env bash
# The package tests (labels package and browser), as the test command runs
# them: builds the Linux build (preset release) and the Windows build
# (preset windows), then
#   ctest --preset release -L 'package|browser'   the Debian package
#   ctest --preset windows -L package             the Windows installer, under Wine
# (tests/packaging/CMakeLists.txt says which package each test takes).
# Installing the Debian package needs root: without it those tests report a
# skip. ZEL_SKIP_WINE=1 leaves out the Windows installer. Installs the Debian
# packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

deps=(cmake ninja-build ccache g++ libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev file gzip lintian
  desktop-file-utils xdg-utils man-db)
[ "${ZEL_SKIP_WINE:-0}" = 1 ] ||
  deps+=(wine wine64 g++-mingw-w64-x86-64-posix googletest xvfb wixl msitools)
scripts/install-deps.sh "${deps[@]}"

cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -L 'package|browser'
if [ "${ZEL_SKIP_WINE:-0}" != 1 ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  ctest --preset windows -L package
fi
