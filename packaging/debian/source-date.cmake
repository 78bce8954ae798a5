# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): the
# time stamps inside the package are SOURCE_DATE_EPOCH, by default the time
# of the last commit, so that the same sources give the same bytes whenever
# and in whichever build folder they are packaged. Without a git checkout
# (and SOURCE_DATE_EPOCH not set) the package has the time of packaging.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY "${CPACK_ZEL_SOURCE_DIR}"
                  OUTPUT_VARIABLE zel_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE zel_git_status ERROR_QUIET)
  if(zel_git_status EQUAL 0 AND zel_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${zel_commit_time})
  endif()
endif()
