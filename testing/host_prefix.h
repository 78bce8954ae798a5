// For the Linux platform's tests: a TempPrefix (a temporary Wine-style prefix)
// seen as the host folders it
// is made of, with more drive letters, host folders beside drive_c (outside
// every drive but Z:) and programs on drive C.
#ifndef ZEL_TESTING_HOST_PREFIX_H_
#define ZEL_TESTING_HOST_PREFIX_H_

#include <string>

#include "testing/test_prefix.h"

namespace zel {

class HostPrefix : public TempPrefix {
 public:
  // The drive's folder, and the same folder through the drive's link, as the
  // mapping gives it.
  std::string drive_c() const { return prefix() + "/drive_c"; }
  std::string via_c() const { return prefix() + "/dosdevices/c:"; }

  // Links "dosdevices/<letter>:" to `target` (any string, so dangling too).
  void LinkDrive(char letter, const std::string& target) const;
  // Makes a folder (and the ones above it) in the prefix folder, beside
  // drive_c; returns its path.
  std::string MakeHostFolder(const std::string& relative) const;
  // Writes a file on drive C (creating its folders) that may be run.
  void WriteProgram(const std::string& windows_path, const std::string& contents) const;
};

}  // namespace zel

#endif  // ZEL_TESTING_HOST_PREFIX_H_
