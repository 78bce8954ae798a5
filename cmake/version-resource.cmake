# Windows programs carry their version in a version resource: Explorer shows
# it, and Windows Installer compares it when a newer package replaces a file.
# zel_add_version_resource(TARGET FILE_NAME DESCRIPTION); nothing elsewhere.
function(zel_add_version_resource target file_name description)
  if(NOT WIN32)
    return()
  endif()
  set(ZEL_FILE_NAME ${file_name})
  set(ZEL_FILE_DESCRIPTION ${description})
  string(REPLACE "." "," ZEL_VERSION_COMMAS ${ZEL_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
endfunction()
