// A throw-away Wine-style prefix for tests: a temporary folder with
// dosdevices/c: -> drive_c, so that Windows paths such as "C:\FileLoc" map to
// real files. WINEPREFIX points at it while the object lives; create it before
// the native platform.
#ifndef ZEL_STATUS_TEST_PREFIX_H_
#define ZEL_STATUS_TEST_PREFIX_H_

#include <string>

namespace zel {

class TestPrefix {
 public:
  TestPrefix();
  ~TestPrefix();
  TestPrefix(const TestPrefix&) = delete;
  TestPrefix& operator=(const TestPrefix&) = delete;

  // Host path of a Windows path on drive C ("C:\Cluster\PO.in").
  std::string HostPath(const std::string& windows_path) const;
  // Creates the folder (and its parents) of a Windows path on drive C.
  void MakeFolder(const std::string& windows_path) const;
  void WriteFile(const std::string& windows_path, const std::string& contents) const;
  // The file's bytes; "" when it is missing.
  std::string ReadFile(const std::string& windows_path) const;
  bool Exists(const std::string& windows_path) const;

 private:
  std::string root_;
  std::string old_prefix_;
  bool had_old_prefix_ = false;
};

}  // namespace zel

#endif  // ZEL_STATUS_TEST_PREFIX_H_
