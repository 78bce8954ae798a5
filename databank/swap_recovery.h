// Clearing a swap file that outlived the lock's time-out: the leftover of a
// writer that died or stalled. What it holds is never thrown away, and never
// put into a databank it cannot be told to belong to.
//
// - An empty swap file (a lock around an append or an inscription) is
//   removed, with the line every cluster program writes: "!!! Swap conflict
//   [path] TIMEOUT. File removed."
// - One that someone who may not write the databank made (a file planted in
//   a shared temporary folder) is a lock and nothing else: removed unread,
//   as the rest of the cluster removes it.
// - One that holds a databank goes back into its own databank: moved back
//   when the databank is missing, else merged (the entries the databank
//   lacks are appended; the databank's own values win). Its databank is the
//   one its owner mark names (owner_marks.h). A swap file without a mark
//   (the rest of the cluster leaves none) counts as the databank's when the
//   databank beside it reads as a rewrite of it that had begun; when it
//   already holds every entry of it, the swap file adds nothing and goes.
// - Otherwise (no mark, and a databank missing, empty, or unlike it: the
//   databank it belongs to cannot be told) it is set aside beside the swap
//   file as "<swap file>.RECOVERED", one such file per swap name (a later
//   one is merged into it), and the log says so. So is one whose merge
//   fails.
#ifndef ZEL_DATABANK_SWAP_RECOVERY_H_
#define ZEL_DATABANK_SWAP_RECOVERY_H_

#include <string>

#include "platform/platform.h"

namespace zel {

// The file a swap file's contents are set aside in when they cannot go back:
// the swap file's path and kSetAsideSuffix.
inline constexpr char kSetAsideSuffix[] = ".RECOVERED";
std::string SetAsidePath(const std::string& swap_path);

enum class Recovery {
  kCleared,  // the swap file is gone (cleared here, or by someone else)
  kStuck,    // it could not be cleared: it stays
};

// Clears the stale swap file at `swap` that a waiter watched as the file
// `seen`; another file in its place is a new lock, left alone. `databank` is
// the stored path of the databank the waiter writes.
Recovery ClearStaleSwap(Platform& platform, const std::string& swap, const FileId& seen,
                        const std::string& databank);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_RECOVERY_H_
