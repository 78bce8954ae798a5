#!/usr/bin/env bash
# The CTest fixture "linux_programs" of the Windows tests: the Linux build's
# zel-bank and literal_peer, up to date, for the tests that run both builds
# on one prefix. The Linux build is the preset "release" (folder build),
# configured here when it is not yet.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build --preset release --target zel-bank literal_peer
