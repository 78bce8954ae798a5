// Files as a Windows program of the cluster sees them: named by Windows
// paths, opened for one operation with no lock and no sharing restriction,
// written straight through to the system (no buffering of our own, no
// flush to the disk). On Windows the names go to the system's ANSI file
// functions as given; on Linux they are mapped through the Wine prefix
// (wine_drives.h).
#ifndef ZEL_TESTS_PEER_PEER_FILES_H_
#define ZEL_TESTS_PEER_PEER_FILES_H_

#include <cstdint>
#include <string>

namespace literal_peer {

// One open file. Each operation reports whether it worked; the callers go
// on either way, as the cluster's programs do.
class ClusterFile {
 public:
  enum class Mode {
    kReadLines,       // an existing file, read line by line
    kAppend,          // created when missing; writes go to its end
    kReadWriteBytes,  // an existing file, single bytes at 1-based positions
  };

  ClusterFile(const std::string& path, Mode mode);
  ~ClusterFile();
  ClusterFile(const ClusterFile&) = delete;
  ClusterFile& operator=(const ClusterFile&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  // The next line without its CR LF; false at the end of the file. CR LF
  // ends a line; a last line without it is a line too.
  bool ReadLine(std::string* line);
  // Writes `text` where the file's end is now, in one call to the system.
  bool Append(const std::string& text);
  bool ReadByteAt(int64_t position, char* byte);
  bool WriteByteAt(int64_t position, char byte);
  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  // Up to `size` bytes of the file from where reading stands: the count,
  // 0 at the end, -1 on failure.
  int64_t ReadChunk(char* buffer, size_t size);

  intptr_t handle_ = kClosed;
  std::string pending_;    // bytes read and not yet returned as lines
  size_t line_start_ = 0;  // where the next line begins in pending_
  bool at_end_ = false;
};

// The name of the file that `path` finds, as stored on disk (its letter
// case there); "" when no file is found (a folder is not a file).
std::string StoredFileName(const std::string& path);

// The length of the file in bytes; -1 when there is no such file.
int64_t FileLength(const std::string& path);

// Renames (moves) a file; fails when a file is already at `to`.
bool RenameFile(const std::string& from, const std::string& to);

bool RemoveFile(const std::string& path);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_PEER_FILES_H_
