// The peer's files on Linux: Windows paths mapped through the Wine prefix,
// plain system calls on the host files.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/peer/ansi_text.h"
#include "tests/peer/peer_files.h"
#include "tests/peer/wine_drives.h"

namespace literal_peer {

namespace {

// stat follows symbolic links, so a link to a regular file counts; an empty host path fails
// without a system call.
bool IsRegularFile(const std::string& host_path, struct stat* info) {
  return !host_path.empty() && stat(host_path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

}  // namespace

ClusterFile::ClusterFile(const std::string& path, Mode mode) {
  std::string host = HostPathOf(path);
  // A path the Wine drives cannot map returns without a handle.
  if (host.empty()) return;
  // O_CLOEXEC keeps the descriptor out of programs started through exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kReadLines:
      flags |= O_RDONLY;
      break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_CREAT;
      break;
    case Mode::kReadWriteBytes:
      flags |= O_RDWR;
      break;
  }
  // Only kAppend creates a missing file; 0666 is then reduced by the umask.
  int fd = open(host.c_str(), flags, 0666);
  if (fd < 0) return;
  struct stat info;
  // Windows opens no folder as a file.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return;
  }
  // Appending writes go on from the end the file has now.
  if (mode == Mode::kAppend && lseek(fd, 0, SEEK_END) < 0) {
    close(fd);
    return;
  }
  handle_ = fd;
}

ClusterFile::~ClusterFile() { Close(); }

void ClusterFile::Close() {
  if (!IsOpen()) return;
  close(static_cast<int>(handle_));
  handle_ = kClosed;
}

// Retries reads cut short by a signal; 0 means end of file and -1 an error, and ReadLine takes
// both as the end.
int64_t ClusterFile::ReadChunk(char* buffer, size_t size) {
  ssize_t count;
  do {
    count = read(static_cast<int>(handle_), buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

bool ClusterFile::Append(const std::string& text) {
  if (!IsOpen()) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t count = write(static_cast<int>(handle_), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    // A write of nothing counts as failure, so the loop cannot spin.
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

// Positions count from 1, so position 1 is offset 0; pread and pwrite leave the file offset where
// it was.
bool ClusterFile::ReadByteAt(int64_t position, char* byte) {
  return IsOpen() && pread(static_cast<int>(handle_), byte, 1, position - 1) == 1;
}

bool ClusterFile::WriteByteAt(int64_t position, char byte) {
  return IsOpen() && pwrite(static_cast<int>(handle_), &byte, 1, position - 1) == 1;
}

// With no '/' in the host path, rfind gives npos and npos + 1 wraps to 0, so the whole path is
// taken.
std::string StoredFileName(const std::string& path) {
  std::string host = HostPathOf(path);
  struct stat info;
  if (!IsRegularFile(host, &info)) return "";
  return AnsiFromUtf8(host.substr(host.rfind('/') + 1));
}

// -1 means missing or not a regular file, apart from an empty file's 0.
int64_t FileLength(const std::string& path) {
  struct stat info;
  if (!IsRegularFile(HostPathOf(path), &info)) return -1;
  return info.st_size;
}

bool RenameFile(const std::string& from, const std::string& to) {
  std::string host_from = HostPathOf(from);
  std::string host_to = HostPathOf(to);
  if (host_from.empty() || host_to.empty()) return false;
  // Like Windows, never over a file that is there.
  if (renameat2(AT_FDCWD, host_from.c_str(), AT_FDCWD, host_to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // Any other error, EEXIST for a target already there included, is a failure.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename so: link, then unlink.
  if (link(host_from.c_str(), host_to.c_str()) != 0) return false;
  // link also refuses an existing target; if unlink then fails, the file keeps both names and the
  // call reports failure.
  return unlink(host_from.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  std::string host = HostPathOf(path);
  return !host.empty() && unlink(host.c_str()) == 0;
}

}  // namespace literal_peer
