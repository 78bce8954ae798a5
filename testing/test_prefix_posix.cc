#include "testing/test_prefix.h"
#include "testing/test_prefix_files.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "platform/posix_codepage.h"

namespace zel {

namespace fs = std::filesystem;

// Nothing is put aside on Linux: each prefix is a folder of its own.
struct TempPrefix::PutAside {};

TempPrefix::TempPrefix() : put_aside_(std::make_unique<PutAside>()) {
  std::string pattern = (fs::temp_directory_path() / "zel-prefix-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder from " + pattern);
  }
  // Symbolic links resolved, so that host paths map back to drive C as given.
  prefix_ = fs::canonical(pattern).string();
  fs::create_directories(fs::path(prefix_) / "drive_c");
  fs::create_directories(fs::path(prefix_) / "dosdevices");
  fs::create_directory_symlink("../drive_c", fs::path(prefix_) / "dosdevices" / "c:");
}

TempPrefix::~TempPrefix() {
  std::error_code ignored;
  fs::remove_all(prefix_, ignored);
}

std::string TempPrefix::HostPath(const std::string& windows_path) const {
  std::string rest = windows_path.substr(windows_path.find(':') + 1);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return prefix_ + "/drive_c" + Utf8FromAnsi(rest);  // Linux file names are UTF-8
}

fs::path HostFilePath(const std::string& host_path) { return fs::path(host_path); }

}  // namespace zel
