/*
 * Builds a temporary prefix folder holding drive_c/Cluster and a dosdevices "c:" link back to
 * drive_c, and points WINEPREFIX at it while the object lives. The file helpers map "C:\..." paths
 * onto host files under drive_c. The destructor puts back or removes the earlier WINEPREFIX value
 * and deletes the whole tree.
 */
#include "status/test_prefix.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zel {

namespace fs = std::filesystem;

TestPrefix::TestPrefix() {
  std::string pattern = (fs::temp_directory_path() / "zel-prefix-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  fs::create_directories(fs::path(root_) / "drive_c" / "Cluster");
  fs::create_directories(fs::path(root_) / "dosdevices");
  // A relative target, so the link resolves inside the prefix wherever the prefix lies.
  fs::create_directory_symlink("../drive_c", fs::path(root_) / "dosdevices" / "c:");
  // Remembered so that the destructor restores an outer prefix instead of clearing it.
  if (const char* old = getenv("WINEPREFIX")) {
    had_old_prefix_ = true;
    old_prefix_ = old;
  }
  setenv("WINEPREFIX", root_.c_str(), 1);
}

TestPrefix::~TestPrefix() {
  if (had_old_prefix_) {
    setenv("WINEPREFIX", old_prefix_.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ignored);
}

std::string TestPrefix::HostPath(const std::string& windows_path) const {
  // Everything after the first colon is kept and the drive letter dropped: "C:\Cluster\PO.in"
  // becomes root + "/drive_c/Cluster/PO.in".
  std::string rest = windows_path.substr(windows_path.find(':') + 1);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return root_ + "/drive_c" + rest;
}

void TestPrefix::MakeFolder(const std::string& windows_path) const {
  fs::create_directories(HostPath(windows_path));
}

void TestPrefix::WriteFile(const std::string& windows_path, const std::string& contents) const {
  fs::path path = HostPath(windows_path);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string TestPrefix::ReadFile(const std::string& windows_path) const {
  std::ifstream in(HostPath(windows_path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TestPrefix::Exists(const std::string& windows_path) const {
  return fs::exists(HostPath(windows_path));
}

}  // namespace zel
