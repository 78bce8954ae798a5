# A test cluster for the installed kesta, for deb_test.sh and
# firefox_test.sh (sourced): drive C: of a Wine-style prefix with
# C:\FileLoc, a STATUS databank that holds only "Local ID", and room for
# ZELC's PO input. ZELC is not installed, so kesta forwards at once.

# make_test_cluster PREFIX: makes the cluster in PREFIX; PO names the file
# the entries arrive in.
make_test_cluster() {
  local prefix=$1
  mkdir -p "$prefix/drive_c/Cluster" "$prefix/drive_c/Temp" "$prefix/dosdevices"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  printf 'Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\nZELC PO Input=C:\\Cluster\\PO.in\r\n' \
    >"$prefix/drive_c/FileLoc"
  printf 'Local ID=10.0.0.7\r\n' >"$prefix/drive_c/Cluster/STATUS"
  po=$prefix/drive_c/Cluster/PO.in
}
