// For tests: a throw-away drive C, so that Windows paths such as "C:\FileLoc"
// are real files that a test can prepare and inspect.
//
// On Linux it is a temporary Wine-style prefix (a folder with
// dosdevices/c: -> drive_c), of its own: nothing of the process changes. A
// test's platform is made on it (TestPlatform(drive),
// CreateNativePlatformOnPrefix(prefix())), and the programs a test starts are
// given it as WINEPREFIX (StartProgram).
//
// On Windows it is the real drive C, which the test programs get to
// themselves (under Wine each one runs in a private copy of a prefix); what
// appeared at the top of the drive while the object lived is removed when it
// goes. So on Windows it refuses (throws, before it touches the drive) unless
// the drive was made for the tests: under Wine, with the marker that
// tests/wine/run-in-private-prefix.sh puts on each private copy
// (testing/test_drive_win32.h). Each TempPrefix starts from an empty drive: a
// nested one puts the outer one's files aside until it goes.
#ifndef ZEL_TESTING_TEST_PREFIX_H_
#define ZEL_TESTING_TEST_PREFIX_H_

#include <memory>
#include <string>

namespace zel {

class TempPrefix {
 public:
  // Throws std::runtime_error when the prefix cannot be made, and on Windows
  // when drive C is not the tests' own.
  TempPrefix();
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  // The prefix folder: what WINEPREFIX holds for child processes, and for
  // host files beside the drive. Empty on Windows, where children share this
  // process's drive C.
  const std::string& prefix() const { return prefix_; }

  // Host path of a Windows path on drive C ("C:\Cluster\PO.in").
  std::string HostPath(const std::string& windows_path) const;
  // Creates the folder of a Windows path on drive C, and its parents.
  void MakeFolder(const std::string& windows_path) const;
  // Writes a file (creating its folders), replacing what it held.
  void WriteFile(const std::string& windows_path, const std::string& contents) const;
  // The file's bytes; "" when it is missing.
  std::string ReadFile(const std::string& windows_path) const;
  bool Exists(const std::string& windows_path) const;
  // Removes a file or an empty folder; nothing when it is missing.
  void Remove(const std::string& windows_path) const;

 private:
  // What the prefix put aside while it lives (an environment variable, the
  // outer prefix's files) and gives back when it goes.
  struct PutAside;

  std::string prefix_;
  std::unique_ptr<PutAside> put_aside_;
};

// The bytes of a host file (a path as HostPath gives it, or any other path of
// the machine running the test); "" when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace zel

#endif  // ZEL_TESTING_TEST_PREFIX_H_
