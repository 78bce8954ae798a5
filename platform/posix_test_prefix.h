// For the Linux platform's tests: a temporary folder holding a Wine-style
// prefix ("prefix/dosdevices/c:" -> "prefix/drive_c"), removed with
// everything in it when the object goes.
#ifndef ZEL_PLATFORM_POSIX_TEST_PREFIX_H_
#define ZEL_PLATFORM_POSIX_TEST_PREFIX_H_

#include <string>

namespace zel {

class TestPrefix {
 public:
  TestPrefix();
  ~TestPrefix();
  TestPrefix(const TestPrefix&) = delete;
  TestPrefix& operator=(const TestPrefix&) = delete;

  // The temporary folder (symbolic links resolved) and the prefix in it.
  const std::string& root() const { return root_; }
  std::string prefix() const { return root_ + "/prefix"; }
  std::string drive_c() const { return root_ + "/prefix/drive_c"; }
  // The path through the drive's link, as the mapping gives it.
  std::string via_c() const { return root_ + "/prefix/dosdevices/c:"; }

  // Links "dosdevices/<letter>:" to `target` (any string, so dangling too).
  void LinkDrive(char letter, const std::string& target) const;
  // Makes a folder (and the ones above it) under the root; returns its path.
  std::string MakeFolder(const std::string& relative) const;
  // Writes a file under the root; returns its path.
  std::string WriteFile(const std::string& relative, const std::string& contents,
                        bool executable = false) const;

 private:
  std::string root_;
};

// Reads a whole file; "" when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_TEST_PREFIX_H_
