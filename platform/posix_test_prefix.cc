/*
 * Builds a throwaway Wine-style prefix under the temp folder and removes it at destruction;
 * MakeFolder and WriteFile create missing parent folders.
 */
#include "platform/posix_test_prefix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel {

TestPrefix::TestPrefix() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/zel-platform-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // canonical resolves links in the temp path, so root_ matches paths that the mapping resolves.
  root_ = std::filesystem::canonical(pattern).string();
  MakeFolder("prefix/drive_c");
  MakeFolder("prefix/dosdevices");
  LinkDrive('c', "../drive_c");
}

TestPrefix::~TestPrefix() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TestPrefix::LinkDrive(char letter, const std::string& target) const {
  std::string link = prefix() + "/dosdevices/" + letter + ":";
  // The old link goes first because create_symlink fails on an existing name, so a test can
  // re-point a drive.
  unlink(link.c_str());
  std::filesystem::create_symlink(target, link);
}

std::string TestPrefix::MakeFolder(const std::string& relative) const {
  std::string path = root_ + "/" + relative;
  std::filesystem::create_directories(path);
  return path;
}

std::string TestPrefix::WriteFile(const std::string& relative, const std::string& contents,
                                  bool executable) const {
  std::string path = root_ + "/" + relative;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream flushes and closes the file before chmod.
  std::ofstream(path, std::ios::binary) << contents;
  if (executable) chmod(path.c_str(), 0755);
  return path;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace zel
