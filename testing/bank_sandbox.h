// For the databank tests: a temporary drive C (TempPrefix) so that
// "C:\FileLoc" and its friends are real files, and a TestPlatform over the
// native platform that maps them.
//
// The sandbox holds "C:\Cluster" (the program's folder, with the program
// "C:\Cluster\Kesta.exe") and "C:\Temp". Its environment is empty.
#ifndef ZEL_TESTING_BANK_SANDBOX_H_
#define ZEL_TESTING_BANK_SANDBOX_H_

#include <memory>
#include <string>

#include "testing/test_platform.h"
#include "testing/test_prefix.h"

namespace zel {

class BankSandbox : public TempPrefix {
 public:
  BankSandbox();
  ~BankSandbox();

  TestPlatform& platform() { return *platform_; }

  // Short names the databank tests use.
  void Write(const std::string& windows_path, const std::string& contents) const {
    WriteFile(windows_path, contents);
  }
  std::string Read(const std::string& windows_path) const { return ReadFile(windows_path); }

  // Leaves the swap file `swap` holding `contents` as a rewrite of ours of
  // the databank `databank` (its stored path) leaves it: with the mark that
  // says whose contents they are. A swap file written with Write is one of
  // another program, which leaves no mark.
  void WriteSwapOf(const std::string& databank, const std::string& swap,
                   const std::string& contents) const;

 private:
  std::unique_ptr<TestPlatform> platform_;  // made after the prefix, gone before it
};

}  // namespace zel

#endif  // ZEL_TESTING_BANK_SANDBOX_H_
