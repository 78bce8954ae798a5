# The Windows installer (target "msi"): wixl, from Debian's wixl package,
# builds it on Linux from kesta.wxs and the programs of this build.
find_program(ZEL_WIXL wixl)
if(NOT ZEL_WIXL)
  return()
endif()
set(ZEL_MSI ${CMAKE_BINARY_DIR}/${ZEL_MSI_FILE})
add_custom_command(
  OUTPUT ${ZEL_MSI}
  COMMAND ${ZEL_WIXL} -a x64 -D Version=${ZEL_VERSION} -D BinDir=.
          -o ${ZEL_MSI} ${CMAKE_CURRENT_SOURCE_DIR}/windows/kesta.wxs
  # wixl finds the files only by paths relative to where it runs.
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/kesta.wxs kesta zel-bank
  COMMENT "Building the Windows installer ${ZEL_MSI}")
add_custom_target(msi DEPENDS ${ZEL_MSI})
