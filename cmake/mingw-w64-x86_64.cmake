# Cross build of the Windows programs with Debian's MinGW-w64 compilers
# (package g++-mingw-w64-x86-64-posix); the presets windows and msi-next
# (CMakePresets.json) use it:
#
#   cmake --workflow --preset windows   # configure, build, and test under Wine
#
# The programs link the C++ runtime and winpthread statically (see the top
# CMakeLists.txt), so Kesta.exe and zel-bank.exe need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 API level; Unicode (wide) Win32 calls throughout.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

# Static runtime for every program, test programs included, so that they run
# under Wine without copying libstdc++/libgcc/libwinpthread DLLs around.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the cross-built test programs through Wine, each in a private
# copy of a booted prefix (tests/wine/run-in-private-prefix.sh), since tests
# write the cluster's files on drive C:. The prefix copied is the one the
# fixture "wine_prefix" boots (tests/wine/CMakeLists.txt).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run-in-private-prefix.sh)
