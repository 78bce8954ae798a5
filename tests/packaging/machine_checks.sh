# The checks a package test makes before it touches the machine, for
# deb_test.sh and firefox_test.sh (sourced). Both install the package and
# remove it again; a test that cannot do so without changing what the
# machine had ends with status 77, the status of a skipped test, and says
# why.

# skip TAG REASON...
skip() {
  local tag=$1
  shift
  echo "SKIP [$tag] $*" >&2
  exit 77
}

# Installing a package needs root.
# need_root TAG
need_root() {
  [ "$(id -u)" -eq 0 ] || skip "$1" "installing a package needs root"
}

# A copy of the package already installed on the machine would be replaced,
# then removed with the test's: the test leaves such a machine alone.
# leave_installed_copy_alone TAG PACKAGE
leave_installed_copy_alone() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$2" 2>/dev/null || true)
  case $status in
    "" | not-installed | config-files) ;;
    *)
      skip "$1" "$2 $(dpkg-query -W -f='${Version}' "$2") is on this machine ($status);" \
        "the test would replace and remove it: remove it first, or test elsewhere"
      ;;
  esac
}
