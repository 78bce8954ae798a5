#!/usr/bin/env bash
# Builds the packages into dist/:
#   - the Debian package (CPack), from a Linux build with Debian's hardening
#     flags (dpkg-buildflags), its dependencies found by dpkg-shlibdeps;
#   - the Windows installer (wixl), from the MinGW-w64 cross build.
# Installs the Debian packages it needs when they are missing.
#
# Environment: ZEL_DEB_BUILD (default build-deb) and ZEL_MSI_BUILD (default
# build-msi) name the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
deb_build=${ZEL_DEB_BUILD:-build-deb}
msi_build=${ZEL_MSI_BUILD:-build-msi}

scripts/install-deps.sh cmake make g++ dpkg-dev file gzip g++-mingw-w64-x86-64-posix wixl

rm -rf dist
mkdir -p dist

echo "== Debian package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$deb_build" -j"$jobs"
rm -f "$deb_build"/*.deb
(cd "$deb_build" && cpack -G DEB >/dev/null)
cp "$deb_build"/*.deb dist/

echo "== Windows installer"
cmake -S . -B "$msi_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$msi_build" -j"$jobs" --target msi
cp "$msi_build"/*.msi dist/

ls -l dist
