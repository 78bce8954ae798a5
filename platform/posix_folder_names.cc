/*
 * Hands out a folder's names one per Next call from a buffer that getdents64 fills; the
 * constructor opens the folder and the destructor closes it.
 */
#include "platform/posix_folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zel {

FolderNames::FolderNames(const std::string& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)) {}

FolderNames::~FolderNames() {
  if (fd_ >= 0) close(fd_);
}

const char* FolderNames::Next() {
  if (fd_ < 0) return nullptr;
  if (at_ >= filled_) {
    ssize_t n;
    do {
      n = getdents64(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      filled_ = at_ = 0;
      return nullptr;
    }
    filled_ = n;
    at_ = 0;
  }
  const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_ + at_);
  // d_reclen covers the name and its padding, stepping to the next entry in the buffer.
  at_ += entry->d_reclen;
  return entry->d_name;
}

}  // namespace zel
