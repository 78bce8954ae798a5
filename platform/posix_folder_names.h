// The names in a folder, read straight from the kernel: one open, the
// getdents64 calls the folder needs, one close. opendir would add an fstat to
// every reading, and the path mapping reads a folder for every look-up of a
// name that is missing with its exact letter case.
#ifndef ZEL_PLATFORM_POSIX_FOLDER_NAMES_H_
#define ZEL_PLATFORM_POSIX_FOLDER_NAMES_H_

#include <string>

namespace zel {

class FolderNames {
 public:
  explicit FolderNames(const std::string& folder);
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // Whether the folder could be opened.
  bool opened() const { return fd_ >= 0; }
  // The next name ("." and ".." among them), or nullptr at the end. A read
  // that fails ends the names, as readdir does.
  const char* Next();

 private:
  int fd_;
  long filled_ = 0;  // bytes the last getdents64 call put into buffer_
  long at_ = 0;      // where the next entry starts
  alignas(8) char buffer_[32768];
};

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_FOLDER_NAMES_H_
