#!/usr/bin/env bash
# The desktop opens a zel: URL: the handler registered with the project's
# script is started with the URL and puts a "DO" entry into ZELC's PO input.
source "$(dirname "$0")/lib.sh"
packaging=$(cd "$(dirname "$0")/../../packaging/windows" && pwd)

reset_cluster
# ZELC is installed and runs, so Kesta forwards at once.
bank_win set 'C:\Cluster\STATUS' 'ZELC path' 'C:\Cluster\zelc.exe'
bank_win set 'C:\Cluster\STATUS' 'ZELC running' 'Yes'

# Per user, as on Windows; and in HKEY_CLASSES_ROOT, where Wine 8 looks.
wine cmd /c "Z:${packaging//\//\\}\\register-zel-handler.cmd" 'C:\Cluster\Kesta.exe' >/dev/null
wine cmd /c "Z:${packaging//\//\\}\\register-zel-handler.cmd" 'C:\Cluster\Kesta.exe' HKCR \
  >/dev/null
command=$(wine reg query 'HKCU\Software\Classes\zel\shell\open\command' /ve | tr -d '\r' |
  sed -n 's/.*REG_SZ *//p')
expect_eq "registered command" "$command" '"C:\Cluster\Kesta.exe" %1'
protocol=$(wine reg query 'HKCU\Software\Classes\zel' /v 'URL Protocol' | tr -d '\r' |
  grep -c 'URL Protocol *REG_SZ' || true)
expect_eq "URL Protocol value" "$protocol" 1

wine start /wait 'zel://open%20x'

po=$(read_file 'C:\Cluster\PO.in')
entries=$(printf '%s' "$po" | grep -c '^--- Entry by VEZ Default on ' || true)
expect_eq "entries in the PO input" "$entries" 1
expect_eq "lines after the header" "$(printf '%s' "$po" | sed -n '2,$p')" \
  "$(printf 'SET SOURCE = 10.0.0.7\r\nDO open%%20x\r')"
expect_eq "Kesta running" "$(bank_win query 'C:\Cluster\STATUS' 'Kesta running')" "No"
# The registry records the program as its folder, base name and ".EXE".
expect_eq "Kesta path" "$(bank_win query 'C:\Cluster\STATUS' 'Kesta path')" \
  'C:\Cluster\Kesta.EXE'

# What administrators set in C:\FileLoc: links may send "open" and "print"
# only, and arrive decoded.
bank_win set 'C:\FileLoc' 'Kesta allowed commands' 'open, print'
bank_win set 'C:\FileLoc' 'Kesta decodes URLs' Yes
# The desktop's start waits for Kesta and ends with its status.
for case in 'zel:delete%20all 2' 'zel:opener 2' 'zel:a%0D%0ADO%20evil 2' 'zel:print%20report%207 0'; do
  status=0
  wine start /wait "${case% *}" || status=$?
  expect_eq "Kesta's status for ${case% *}" "$status" "${case#* }"
done
po=$(read_file 'C:\Cluster\PO.in')
expect_eq "entries in the PO input" "$(printf '%s' "$po" | grep -c '^--- Entry by VEZ Default on ' ||
  true)" 2
expect_eq "the last entry's lines" "$(printf '%s' "$po" | tail -n 2)" \
  "$(printf 'SET SOURCE = 10.0.0.7\r\nDO print report 7\r')"
log=$(read_file 'C:\Cluster\Database_IO.log')
for said in 'its first word "delete" is not one of "Kesta allowed commands" in C:\FileLoc: delete%20all' \
  'decoded, it contains a line break: a%0D%0ADO%20evil'; do
  [[ $log == *"Kesta: command not forwarded, $said"* ]] || fail "not in the I/O log: $said"
done
# zel-bank.exe refuses a name without a drive.
status=0
wine 'C:\Cluster\zel-bank.exe' query STATUS 'Local ID' >/dev/null 2>&1 || status=$?
expect_eq "zel-bank.exe's status for a name without a drive" "$status" 2
finish
