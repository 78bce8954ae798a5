/*
 * Builds a throw-away Wine-style prefix under /tmp, points WINEPREFIX at it for the sandbox's
 * lifetime, and maps Windows paths on drive C to host files so tests can seed and inspect
 * databanks directly. The TestPlatform is created after the prefix exists and destroyed before
 * WINEPREFIX is restored and the folder removed.
 */
#include "databank/bank_sandbox.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zel {

BankSandbox::BankSandbox() {
  char pattern[] = "/tmp/zel-databank-XXXXXX";
  root_ = mkdtemp(pattern);
  prefix_ = root_ + "/prefix";
  std::filesystem::create_directories(prefix_ + "/drive_c");
  std::filesystem::create_directories(prefix_ + "/dosdevices");
  // The relative link makes dosdevices/c: resolve to drive_c wherever the prefix lies.
  std::filesystem::create_directory_symlink("../drive_c", prefix_ + "/dosdevices/c:");
  // The earlier WINEPREFIX, if any, is kept so the destructor can put it back.
  if (const char* old = getenv("WINEPREFIX")) {
    had_old_prefix_ = true;
    old_prefix_ = old;
  }
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  MakeFolder("C:\\Cluster");
  MakeFolder("C:\\Temp");
  platform_ = std::make_unique<TestPlatform>();
  platform_->SetProgramPath("C:\\Cluster\\Kesta.exe");
}

BankSandbox::~BankSandbox() {
  platform_.reset();
  if (had_old_prefix_) {
    setenv("WINEPREFIX", old_prefix_.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string BankSandbox::HostPath(const std::string& windows_path) const {
  // The first two characters are dropped and backslashes become slashes: "C:\Cluster\STATUS"
  // becomes prefix_/drive_c/Cluster/STATUS.
  std::string rest = windows_path.substr(2);  // after "C:"
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return prefix_ + "/drive_c" + rest;
}

void BankSandbox::MakeFolder(const std::string& windows_path) const {
  std::filesystem::create_directories(HostPath(windows_path));
}

void BankSandbox::Write(const std::string& windows_path, const std::string& contents) const {
  std::ofstream(HostPath(windows_path), std::ios::binary | std::ios::trunc) << contents;
}

std::string BankSandbox::Read(const std::string& windows_path) const {
  std::ifstream in(HostPath(windows_path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool BankSandbox::Exists(const std::string& windows_path) const {
  return std::filesystem::exists(HostPath(windows_path));
}

void BankSandbox::Remove(const std::string& windows_path) const {
  std::error_code ignored;
  std::filesystem::remove(HostPath(windows_path), ignored);
}

}  // namespace zel
