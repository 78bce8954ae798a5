#!/usr/bin/env bash
# Runs a Windows test in a private copy of a booted Wine prefix, so that what
# it writes to drive C: ("C:\FileLoc", "C:\Cluster\...") or to the registry
# cannot meet another test's, and the tests can run side by side:
#
#   tests/wine/run-in-private-prefix.sh PROGRAM.exe [ARGS...]   wine PROGRAM.exe ARGS
#   tests/wine/run-in-private-prefix.sh TEST.sh [ARGS...]       bash TEST.sh ARGS, with
#                                                               WINEPREFIX naming the copy
#
# CTest runs the Windows test programs through it (the cross build's
# emulator, cmake/mingw-w64-x86_64.cmake) and the tests of tests/wine/ and
# tests/packaging/msi_test.sh with it (tests/wine/CMakeLists.txt).
#
# The template prefix is ZEL_WINE_TEMPLATE_PREFIX, else WINEPREFIX, else
# ~/.wine; it must have been booted (tests/wine/boot-prefix.sh, the CTest
# fixture "wine_prefix", does that). The system folders of the copy are hard
# links to the template's (Wine only reads them); everything else is copied.
# Without a DISPLAY the run gets a virtual one of its own (Xvfb), since
# Kesta's window needs one. The copy, its wineserver and the display go away
# at the end; the test's exit status is this script's.
#
# The copy's drive C: gets the marker C:\zel-test-drive: the test programs
# change drive C: and refuse to run on a drive without it (see
# testing/test_drive_win32.h; the text here and kTestDriveMark there must
# match). Only this script writes it, and only into a copy it made.
set -uo pipefail

template=${ZEL_WINE_TEMPLATE_PREFIX:-${WINEPREFIX:-$HOME/.wine}}
if [ ! -f "$template/system.reg" ]; then
  echo "run-in-private-prefix: no booted Wine prefix at $template" >&2
  echo "  (boot one: tests/wine/boot-prefix.sh $template)" >&2
  exit 2
fi

private=$(mktemp -d "$(dirname "$template")/zel-private-prefix.XXXXXX") || exit 2
display_server=
cleanup() {
  WINEPREFIX=$private wineserver -k >/dev/null 2>&1
  rm -rf "$private"
  if [ -n "$display_server" ]; then kill "$display_server" 2>/dev/null; fi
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

# A virtual display of this run's own: Xvfb picks a free number and writes it
# to the pipe once it accepts clients (bounded wait).
if [ -z "${DISPLAY:-}" ]; then
  mkfifo "$private/display" || exit 2
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$private/display" \
    >/dev/null 2>&1 &
  display_server=$!
  number=
  read -r -t 30 number <"$private/display"
  if [ -z "$number" ]; then
    echo "run-in-private-prefix: Xvfb gave no display within 30 s" >&2
    exit 2
  fi
  export DISPLAY=:$number
fi

export WINEPREFIX=$private WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine: nothing here needs them, and their installers would
# ask questions.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
status=0
case $1 in
  *.sh) bash "$@" || status=$? ;;
  *) wine "$@" || status=$? ;;
esac
exit "$status"
