// The three ways Set changes a databank file: append a line, inscribe a value
// in place, or rewrite the whole file through its swap file.
//
// Each is called with the databank's write lock taken (see swap_lock.h) and
// tells whether the file now holds what was asked for.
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
// LF goes first, so that the new entry never joins that line.
bool AppendEntry(Platform& platform, const std::string& path, std::string_view contents,
                 std::string_view key, std::string_view value);

enum class InscribeResult {
  kWritten,    // the value stands in the entry's line
  kFailed,     // a read or write failed; the line may be partly written
  kLineMoved,  // the line is no longer where it was found: nothing written
};

// Writes `padded_value` (exactly as long as the entry's room) over the value
// of the entry found in the file, byte by byte, writing only the bytes that
// differ. It first checks, through the handle it writes with, that the bytes
// at the entry's offset still hold the line as it was found.
InscribeResult InscribeEntry(Platform& platform, const std::string& path, const FoundEntry& entry,
                             std::string_view padded_value);

// The standard method: moves the databank onto the held swap file, writes the
// kept lines and then the new entry (when `value` is not empty) into a new
// databank file with one append. On failure the databank is left as it was
// (or moved back from the swap file) and the I/O log says why. The caller
// releases the lock afterwards.
bool RewriteDatabank(Platform& platform, SwapLock& lock, const std::string& path,
                     std::string_view key, std::string_view value);

}  // namespace zel

#endif  // ZEL_DATABANK_WRITE_METHODS_H_
