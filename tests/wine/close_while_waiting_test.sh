#!/usr/bin/env bash
# Kesta waits for a ZELC that never registers as running; the desktop closes
# its window (WM_CLOSE): Kesta unregisters and ends, and nothing is forwarded.
# Needs a display for the window (run-in-private-prefix.sh gives one), and
# post_close.exe (tests/wine/post_close.cc) in ZEL_WIN_BIN.
source "$(dirname "$0")/lib.sh"
: "${DISPLAY:?needs a display for the window}"

reset_cluster
# ZELC is installed but its program ends at once without registering.
bank_win set 'C:\Cluster\STATUS' 'ZELC path' 'C:\windows\system32\cmd.exe /c exit'
bank_win set 'C:\Cluster\STATUS' 'ZELC running' 'No'

wine 'C:\Cluster\Kesta.exe' 'zel://never%20sent' &
kesta=$!

kesta_waits() {
  [ "$(bank_win query 'C:\Cluster\STATUS' 'Kesta running')" = Yes ] &&
    wine "$ZEL_WIN_BIN/post_close.exe" 'ZEL scheme relay v100'
}
# Registered, retitled and waiting: the close request reaches its window.
if ! wait_until 30 kesta_waits; then
  fail "Kesta never registered with its window titled \"ZEL scheme relay v100\""
  kill "$kesta" 2>/dev/null || true
fi

ended=no
for _ in $(seq 1 100); do
  if ! kill -0 "$kesta" 2>/dev/null; then
    ended=yes
    break
  fi
  sleep 0.2
done
expect_eq "Kesta ended after WM_CLOSE" "$ended" yes
[ "$ended" = yes ] || kill "$kesta" 2>/dev/null || true
wait "$kesta" 2>/dev/null || true

expect_eq "Kesta running" "$(bank_win query 'C:\Cluster\STATUS' 'Kesta running')" "No"
expect_eq "PO input" "$(read_file 'C:\Cluster\PO.in')" ""
finish
