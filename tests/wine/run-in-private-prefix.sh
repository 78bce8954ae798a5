#!/usr/bin/env bash
# Runs a Windows program under Wine in a private copy of a booted Wine prefix,
# so that what it writes to drive C: ("C:\FileLoc", "C:\Cluster\...") cannot
# meet another program's files. CTest runs the Windows test programs through
# this script (the cross build's emulator).
#
#   tests/wine/run-in-private-prefix.sh PROGRAM.exe [ARGS...]
#
# The template prefix is ZEL_WINE_TEMPLATE_PREFIX, else WINEPREFIX, else
# ~/.wine; it must have been booted (scripts/wine-tests.sh does that). The
# system folders of the copy are hard links to the template's (Wine only reads
# them); everything else is copied. The copy and its wineserver go away at the
# end; the program's exit status is this script's.
#
# The copy's drive C: gets the marker C:\zel-test-drive: the test programs
# change drive C: and refuse to run on a drive without it (see
# testing/test_drive_win32.h; the text here and kTestDriveMark there must
# match). Only this script writes it, and only into a copy it made.
set -uo pipefail

template=${ZEL_WINE_TEMPLATE_PREFIX:-${WINEPREFIX:-$HOME/.wine}}
if [ ! -f "$template/system.reg" ]; then
  echo "run-in-private-prefix: no booted Wine prefix at $template" >&2
  echo "  (boot one: WINEPREFIX=$template wineboot -i; or run scripts/wine-tests.sh)" >&2
  exit 2
fi

private=$(mktemp -d "$(dirname "$template")/zel-private-prefix.XXXXXX") || exit 2
cleanup() {
  WINEPREFIX=$private wineserver -k >/dev/null 2>&1
  rm -rf "$private"
}
trap cleanup EXIT

# The big system folders are shared as hard links; the rest is copied.
shared_dirs=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
excludes=()
for dir in "${shared_dirs[@]}"; do excludes+=("--exclude=./$dir"); done
tar -C "$template" "${excludes[@]}" -cf - . | tar -C "$private" -xf - || exit 2
for dir in "${shared_dirs[@]}"; do
  if [ -d "$template/$dir" ]; then cp -al "$template/$dir" "$private/$dir" || exit 2; fi
done

rm -f "$private/drive_c/zel-test-drive"
printf '%s\n' "This drive C: is a throw-away copy of a Wine prefix, made for the zel tests by \
tests/wine/run-in-private-prefix.sh: they may change or remove anything on it." \
  >"$private/drive_c/zel-test-drive" || exit 2

WINEPREFIX=$private WINEDEBUG=${WINEDEBUG:--all} wine "$@"
