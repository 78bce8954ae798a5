// The swap files found in the shared temporary folder, and what lies beside
// them, for the databank tool's "locks" command: who holds a write lock and
// for how long, which rewrites marked their swap files, and which contents
// were set aside.
//
// A swap file is named "DSP.<folder>.<file>.TMP" (letter case ignored), where
// <folder> is "Root", a folder name, "." or "..", or a drive ("D:") and
// <file> the databank's file name. The name is split at its first dot after
// "DSP.", so a file name with dots ("PO.in") comes out whole; a folder name
// with dots cannot be told apart from it and is split there too.
//
// An empty swap file is a plain lock; one with contents is a databank moved
// aside while a writer rebuilds it. A swap file older than the lock's time-out
// is taken by the next writer that waits for it as the leftover of a writer
// that died: an empty one is removed, one that holds a databank goes back
// into its own databank or is set aside (swap_recovery.h). Beside a swap
// file lie the owner marks of our rewrites ("<swap file>.<hash>.<file
// identity>.OWNER", owner_marks.h) and the contents set aside
// ("<swap file>.RECOVERED").
#ifndef ZEL_DATABANK_SWAP_FILES_H_
#define ZEL_DATABANK_SWAP_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zel {

enum class SwapFileKind {
  kLock,      // a swap file
  kMark,      // an owner mark beside one
  kSetAside,  // contents set aside from one
};

struct SwapFile {
  SwapFileKind kind = SwapFileKind::kLock;
  std::string name;         // as stored, "DSP.Cluster.STATUS.TMP"
  std::string folder_part;  // "Cluster"
  std::string file_part;    // "STATUS"
  int64_t size = 0;         // bytes
  int64_t age_seconds = 0;  // since it was last modified, by the platform's clock
  bool timed_out = false;   // older than the lock's time-out
  std::string databank;     // kMark: the databank it names
};

// Splits a swap file's name; false when `name` is not one.
bool ParseSwapFileName(const std::string& name, std::string* folder_part, std::string* file_part);

// The swap files in `temp_dir`, with their marks and set-aside contents,
// sorted by name. A file that goes while it is looked at is left out (its
// lock was released).
std::vector<SwapFile> FindSwapFiles(Platform& platform, const std::string& temp_dir);

// The local date and time of a file's last-modified stamp (seconds since 1970,
// UTC), in the terms of Platform::Now.
LocalTime LocalTimeOfStamp(int64_t modified_seconds);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_FILES_H_
