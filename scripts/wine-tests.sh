#!/usr/bin/env bash
# The Windows tests under Wine (label wine), as the test command runs them:
# builds the Windows programs and their tests with MinGW-w64 (preset
# windows, folder build-win), then
#   ctest --preset windows -L wine
# runs the Windows build's test programs and the end-to-end tests of
# tests/wine/, each in a private copy of one booted Wine prefix, on a
# virtual display of its own (tests/wine/CMakeLists.txt). Installs the
# Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh wine wine64 g++-mingw-w64-x86-64-posix googletest xvfb cmake ninja-build \
  g++ libgtest-dev libgmock-dev libbenchmark-dev

cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows -L wine
