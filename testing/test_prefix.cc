// TempPrefix's file helpers, the same on every system once a Windows path on
// drive C has become a host path.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/test_prefix.h"
#include "testing/test_prefix_files.h"

namespace zel {

namespace fs = std::filesystem;

// create_directories makes missing parents and does nothing when the folder already exists.
void TempPrefix::MakeFolder(const std::string& windows_path) const {
  fs::create_directories(HostFilePath(HostPath(windows_path)));
}

void TempPrefix::WriteFile(const std::string& windows_path, const std::string& contents) const {
  fs::path path = HostFilePath(HostPath(windows_path));
  fs::create_directories(path.parent_path());
  // trunc drops the old contents; binary writes the bytes as given, with no newline translation.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string TempPrefix::ReadFile(const std::string& windows_path) const {
  return ReadHostFile(HostPath(windows_path));
}

bool TempPrefix::Exists(const std::string& windows_path) const {
  return fs::exists(HostFilePath(HostPath(windows_path)));
}

void TempPrefix::Remove(const std::string& windows_path) const {
  std::error_code ignored;
  // The error is swallowed, so a missing file or a non-empty folder is left as it is without a
  // throw.
  fs::remove(HostFilePath(HostPath(windows_path)), ignored);
}

std::string ReadHostFile(const std::string& path) {
  // A file that cannot be opened gives an empty stream, so it reads as "", the same as an empty
  // file.
  std::ifstream in(HostFilePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zel
