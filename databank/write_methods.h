// The three ways Set changes a databank file: append a line, inscribe a value
// in place, or rewrite the whole file through its swap file.
//
// Each is called with the databank's write lock taken (see swap_lock.h),
// tells whether the file now holds what was asked for, and says in the I/O
// log why when it does not.
#ifndef ZEL_DATABANK_WRITE_METHODS_H_
#define ZEL_DATABANK_WRITE_METHODS_H_

#include <string>
#include <string_view>

#include "databank/entry_format.h"
#include "databank/swap_lock.h"
#include "platform/platform.h"

namespace zel {

// Appends key=value CR LF as one write (creating the file when missing). When
// `contents` (the file as last read) ends in a line without a line end, a CR
// LF goes first, so that the new entry never joins that line. A write that
// stops partway is undone.
bool AppendEntry(Platform& platform, const std::string& path, std::string_view contents,
                 std::string_view key, std::string_view value);
// What AppendEntry adds to a file that holds `contents`.
std::string AppendedText(std::string_view contents, std::string_view key, std::string_view value);

enum class InscribeResult {
  kWritten,    // the value stands in the entry's line
  kFailed,     // the file cannot be written, or a read or write failed
  kLineMoved,  // the line is no longer where it was found: nothing written
};

// Writes `padded_value` (exactly as long as the entry's room) over the value
// of the entry found in the file, byte by byte, writing only the bytes that
// differ. It first checks, through the handle it writes with, that the bytes
// at the entry's offset still hold the line as it was found.
InscribeResult InscribeEntry(Platform& platform, const std::string& path, const FoundEntry& entry,
                             std::string_view padded_value);

// The standard method, in steps that each leave every entry findable:
// 1. the databank moves onto the held swap file (readers read it there),
//    which is marked first as holding it;
// 2. the kept lines and the new entry (when `value` is not empty) are written
//    to a new file beside the databank, which is then renamed into place
//    without replacing a file that another program created meanwhile by
//    appending (the new lines are then appended to that file instead);
// 3. the caller releases the lock, deleting the swap file.
// Before the move, the swap file is marked as holding `databank` (the
// databank's stored path; see owner_marks.h). On failure the databank goes
// back from the swap file, or, when even that fails, the swap file stays,
// marked, as the only copy (to be restored by the next writer after the
// lock's time-out); the I/O log says which. `path` is the databank's file
// (symbolic links followed).
bool RewriteDatabank(Platform& platform, SwapLock& lock, const std::string& databank,
                     const std::string& path, std::string_view key, std::string_view value);

}  // namespace zel

#endif  // ZEL_DATABANK_WRITE_METHODS_H_
