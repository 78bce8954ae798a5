#!/bin/sh
# A stand-in for a program of the cluster, for the demo and the tests; it is
# never installed with the product. Copy it into the cluster under the name the
# cluster starts it by, without ".EXE" (ZELC, or Mendra for the STATUS
# maintenance program): the relay starts "C:\Cluster\ZELC.EXE" as the file
# C:\Cluster\ZELC when no file with the extension exists.
#
#   ZELC            what a start by the cluster does: note the start, wait
#                   STAND_IN_DELAY seconds (default 1), register as running
#   ZELC install    register as installed and not running
#   ZELC stop       register as not running
#   ZELC entries    print the entries in ZELC's PO input
#   ZELC watch      print the entries in ZELC's PO input as they arrive
#
# Started as Mendra, it registers as running, waits STAND_IN_DELAY seconds
# (default 2), removes every "Padding ..." entry from the STATUS databank and
# registers as not running again.
#
# STAND_IN_NEVER_REGISTERS=1 makes a start only note itself: a program that
# never comes up. Each start adds a line to <name>.starts beside the program.
#
# It reads and writes the databanks with zel-bank ($ZEL_BANK, else the one
# beside this program, else the one on PATH), in the Wine-style prefix
# $WINEPREFIX (default ~/.wine). Windows paths are mapped with their letter
# case as written.
set -eu

self=$(readlink -f "$0")
dir=$(dirname "$self")
name=$(basename "$self")
prefix=${WINEPREFIX:-$HOME/.wine}

if [ -n "${ZEL_BANK:-}" ]; then
  bank=$ZEL_BANK
elif [ -x "$dir/zel-bank" ]; then
  bank=$dir/zel-bank
else
  bank=zel-bank
fi

# Windows path of a host path: below drive C's folder it is on C:, else Z:.
to_windows() {
  c_root=$(readlink -f "$prefix/dosdevices/c:")
  case "$1" in
    "$c_root"/*) printf 'C:%s\n' "$(printf '%s' "${1#"$c_root"}" | tr / '\\')" ;;
    *) printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')" ;;
  esac
}

# Host path of a Windows path, through the prefix's drive links (Z: is the
# root when it has none).
to_host() {
  drive=$(printf '%s' "${1%%:*}" | tr '[:upper:]' '[:lower:]')
  rest=$(printf '%s' "${1#*:}" | tr '\\' /)
  if [ -e "$prefix/dosdevices/$drive:" ]; then
    printf '%s%s\n' "$prefix/dosdevices/$drive:" "$rest"
  else
    printf '%s\n' "$rest"
  fi
}

status=$("$bank" query 'C:\FileLoc' STATUS)
if [ -z "$status" ]; then
  echo "$name: C:\\FileLoc names no STATUS databank" >&2
  exit 1
fi

register() {  # register running|not-running
  if [ "$1" = running ]; then running=Yes; else running=No; fi
  "$bank" set "$status" "$name running" "$running"
  "$bank" set "$status" "$name last login date" "$(date +%m-%d-%Y)"
  "$bank" set "$status" "$name last login time" "$(date +%H:%M:%S)"
  "$bank" set "$status" "$name path" "$(to_windows "$dir")\\$name.EXE"
}

po_input() {
  po=$("$bank" query 'C:\FileLoc' 'ZELC PO Input')
  if [ -z "$po" ]; then
    echo "$name: C:\\FileLoc names no ZELC PO Input" >&2
    exit 1
  fi
  to_host "$po"
}

case "${1:-start}" in
  install) register not-running ;;
  stop) "$bank" set "$status" "$name running" No ;;
  entries) tr -d '\r' <"$(po_input)" ;;
  watch) tail -n +1 -F "$(po_input)" 2>/dev/null | tr -d '\r' ;;
  start)
    echo "started $(date +%H:%M:%S)" >>"$dir/$name.starts"
    [ "${STAND_IN_NEVER_REGISTERS:-0}" = 1 ] && exit 0
    if [ "$name" = Mendra ]; then
      register running
      sleep "${STAND_IN_DELAY:-2}"
      tr -d '\r' <"$(to_host "$status")" | sed -n 's/^\(Padding[^=]*\)=.*/\1/p' |
        while IFS= read -r key; do "$bank" remove "$status" "$key"; done
      "$bank" set "$status" "$name running" No
    else
      sleep "${STAND_IN_DELAY:-1}"
      register running
    fi
    ;;
  *)
    echo "usage: $name [install|stop|entries|watch]" >&2
    exit 2
    ;;
esac
