// For the databank tests: a cluster's drive (ClusterSandbox, bare) with the
// folders "C:\Cluster" (the program's folder, with the program
// "C:\Cluster\Kesta.exe") and "C:\Temp", and a TestPlatform over the native
// platform on that drive: the platform the code under test runs on. Its
// environment is empty.
#ifndef ZEL_TESTING_BANK_SANDBOX_H_
#define ZEL_TESTING_BANK_SANDBOX_H_

#include <memory>
#include <string>

#include "testing/cluster_sandbox.h"
#include "testing/test_platform.h"

namespace zel {

class BankSandbox : public ClusterSandbox {
 public:
  BankSandbox();
  ~BankSandbox();

  TestPlatform& platform() { return *platform_; }

  // Short names the databank tests use.
  void Write(const std::string& windows_path, const std::string& contents) const {
    WriteFile(windows_path, contents);
  }
  std::string Read(const std::string& windows_path) const { return ReadFile(windows_path); }

 private:
  std::unique_ptr<TestPlatform> platform_;  // made after the drive, gone before it
};

}  // namespace zel

#endif  // ZEL_TESTING_BANK_SANDBOX_H_
