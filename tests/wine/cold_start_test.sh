#!/usr/bin/env bash
# A cold start: ZELC is installed but not running. Kesta starts ZELC.EXE once
# (tests/prompt_stand_in.cc, which registers as running the moment it starts),
# waits for its registration and forwards the command. How long after ZELC's
# "Yes" Kesta ended is printed, not checked (scripts/bench-cold-start.sh
# measures it).
source "$(dirname "$0")/lib.sh"

reset_cluster
cp "$ZEL_WIN_BIN/prompt_stand_in.exe" "$(host_path 'C:\Cluster')/ZELC.EXE"
bank_win set 'C:\Cluster\STATUS' 'ZELC path' 'C:\Cluster\ZELC.EXE'
bank_win set 'C:\Cluster\STATUS' 'ZELC running' 'No'

wine 'C:\Cluster\Kesta.exe' 'zel://open%20x'
ended=${EPOCHREALTIME/./}

# The stand-in notes the time of its "Yes" right after writing it.
yes_file=$(host_path 'C:\Cluster\ZELC.yes')
wait_until 30 test -s "$yes_file" || fail "ZELC never registered"
expect_eq "starts of ZELC" "$(grep -c . "$yes_file" || true)" 1
expect_eq "ZELC running" "$(bank_win query 'C:\Cluster\STATUS' 'ZELC running')" "Yes"
po=$(read_file 'C:\Cluster\PO.in')
expect_eq "entries in the PO input" "$(printf '%s' "$po" | grep -c '^--- Entry by VEZ Default on ' || true)" 1
expect_eq "lines after the header" "$(printf '%s' "$po" | sed -n '2,$p')" \
  "$(printf 'SET SOURCE = 10.0.0.7\r\nDO open%%20x\r')"
expect_eq "Kesta running" "$(bank_win query 'C:\Cluster\STATUS' 'Kesta running')" "No"
if [ -s "$yes_file" ]; then
  echo "   Kesta ended $(((ended - $(tr -d '\r\n' <"$yes_file")) / 1000)) ms after ZELC's \"Yes\""
fi
finish
