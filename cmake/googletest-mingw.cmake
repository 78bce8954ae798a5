# GoogleTest for the Windows cross build, compiled from Debian's googletest
# sources (package googletest, /usr/src/googletest): Debian ships no MinGW
# build of it. Gives the same targets as find_package(GTest).
set(ZEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${ZEL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZEL_GOOGLETEST_SOURCE_DIR} "
                      "(apt-get install googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Third-party code: its warnings are not ours to fix. Built for the test
# programs, it compiles as quickly as they do (-Og).
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w -Og)
endforeach()
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
