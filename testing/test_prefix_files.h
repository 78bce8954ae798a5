// The file operations TempPrefix shares between systems, and the one step
// that differs: how a host path becomes a file-system path (UTF-8 bytes on
// Linux, the ANSI code page widened on Windows).
#ifndef ZEL_TESTING_TEST_PREFIX_FILES_H_
#define ZEL_TESTING_TEST_PREFIX_FILES_H_

#include <filesystem>
#include <string>

namespace zel {

// Defined by test_prefix_posix.cc or test_prefix_win32.cc.
std::filesystem::path HostFilePath(const std::string& host_path);

}  // namespace zel

#endif  // ZEL_TESTING_TEST_PREFIX_FILES_H_
