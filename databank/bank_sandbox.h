// For the databank tests: a throw-away Wine-style prefix (a temporary folder
// with dosdevices/c: -> drive_c) so that "C:\FileLoc" and its friends are real
// files, and a TestPlatform over the native platform that maps them.
//
// The sandbox holds "C:\Cluster" (the program's folder, with the program
// "C:\Cluster\Kesta.exe") and "C:\Temp". Its environment is empty.
#ifndef ZEL_DATABANK_BANK_SANDBOX_H_
#define ZEL_DATABANK_BANK_SANDBOX_H_

#include <memory>
#include <string>

#include "platform/test_platform.h"

namespace zel {

class BankSandbox {
 public:
  BankSandbox();
  ~BankSandbox();
  BankSandbox(const BankSandbox&) = delete;
  BankSandbox& operator=(const BankSandbox&) = delete;

  TestPlatform& platform() { return *platform_; }
  // The folder that holds dosdevices (WINEPREFIX for child processes).
  const std::string& prefix() const { return prefix_; }

  // Host path of a Windows path on drive C.
  std::string HostPath(const std::string& windows_path) const;
  void MakeFolder(const std::string& windows_path) const;
  void Write(const std::string& windows_path, const std::string& contents) const;
  // The file's bytes; "" when it is missing.
  std::string Read(const std::string& windows_path) const;
  bool Exists(const std::string& windows_path) const;
  void Remove(const std::string& windows_path) const;

 private:
  std::string root_;
  std::string prefix_;
  std::string old_prefix_;
  bool had_old_prefix_ = false;
  std::unique_ptr<TestPlatform> platform_;
};

}  // namespace zel

#endif  // ZEL_DATABANK_BANK_SANDBOX_H_
