/*
 * Sets up a temporary Wine-style prefix for tests: a fresh folder with drive_c, a dosdevices "c:"
 * link to it, and WINEPREFIX pointing at it. The old variable is put back and the folder deleted
 * when the TempPrefix goes. The file helpers take Windows paths and work on the host file they map
 * to through HostPath.
 */
#include "platform/test_prefix.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/posix_codepage.h"

namespace zel {

namespace fs = std::filesystem;

// Holds the WINEPREFIX value found at construction, so the destructor can restore it or unset it.
struct TempPrefix::PutAside {
  bool had_wineprefix = false;
  std::string wineprefix;
};

TempPrefix::TempPrefix() : put_aside_(std::make_unique<PutAside>()) {
  // mkdtemp replaces the XXXXXX in this buffer in place, so it needs the string's writable data.
  std::string pattern = (fs::temp_directory_path() / "zel-prefix-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder from " + pattern);
  }
  // Symbolic links resolved, so that host paths map back to drive C as given.
  prefix_ = fs::canonical(pattern).string();
  fs::create_directories(fs::path(prefix_) / "drive_c");
  fs::create_directories(fs::path(prefix_) / "dosdevices");
  // The link is relative, so "c:" resolves to drive_c inside this prefix.
  fs::create_directory_symlink("../drive_c", fs::path(prefix_) / "dosdevices" / "c:");
  if (const char* old = getenv("WINEPREFIX")) {
    put_aside_->had_wineprefix = true;
    put_aside_->wineprefix = old;
  }
  setenv("WINEPREFIX", prefix_.c_str(), 1);
}

TempPrefix::~TempPrefix() {
  if (put_aside_->had_wineprefix) {
    setenv("WINEPREFIX", put_aside_->wineprefix.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  std::error_code ignored;
  // Errors are dropped so the destructor never throws.
  fs::remove_all(prefix_, ignored);
}

std::string TempPrefix::HostPath(const std::string& windows_path) const {
  // "C:\Cluster\STATUS" keeps "\Cluster\STATUS" and becomes prefix/drive_c/Cluster/STATUS; with no
  // colon, npos + 1 is 0 and the whole path is kept.
  std::string rest = windows_path.substr(windows_path.find(':') + 1);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return prefix_ + "/drive_c" + Utf8FromAnsi(rest);  // Linux file names are UTF-8
}

void TempPrefix::MakeFolder(const std::string& windows_path) const {
  fs::create_directories(HostPath(windows_path));
}

void TempPrefix::WriteFile(const std::string& windows_path, const std::string& contents) const {
  fs::path path = HostPath(windows_path);
  fs::create_directories(path.parent_path());
  // Truncates, so the file holds only `contents`.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string TempPrefix::ReadFile(const std::string& windows_path) const {
  return ReadHostFile(HostPath(windows_path));
}

bool TempPrefix::Exists(const std::string& windows_path) const {
  return fs::exists(HostPath(windows_path));
}

void TempPrefix::Remove(const std::string& windows_path) const {
  std::error_code ignored;
  fs::remove(HostPath(windows_path), ignored);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zel
