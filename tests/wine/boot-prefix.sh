#!/usr/bin/env bash
# Boots the Wine prefix that the Windows tests run in private copies of
# (tests/wine/run-in-private-prefix.sh); the CTest fixture "wine_prefix".
#
#   tests/wine/boot-prefix.sh PREFIX
#
# The tests never change the prefix itself, so a prefix booted by the same
# Wine is kept for the next run (the file zel-booted-by in it names that
# Wine); any other, or one whose boot did not end, is booted afresh.
set -euo pipefail
prefix=$1
version=$(wine --version)
if [ -f "$prefix/system.reg" ] && [ "$(cat "$prefix/zel-booted-by" 2>/dev/null)" = "$version" ]; then
  echo "Wine prefix $prefix: booted by $version"
  exit 0
fi

rm -rf "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would
# ask questions.
export WINEDLLOVERRIDES="mscoree,mshtml="
started=$(date +%s)
wineboot -i >/dev/null 2>&1
wineserver -w
printf '%s\n' "$version" >"$prefix/zel-booted-by"
echo "Wine prefix $prefix: booted by $version in $(($(date +%s) - started)) s"
