// Undoing an append that stopped partway, without touching anyone else's
// bytes.
//
// An append goes to the end of the file as it is at the moment of each
// write: a write that stops partway (the disk is full) leaves a piece of the
// data there, and programs that append without any lock may add their lines
// after it, or between two pieces. Our bytes may simply be cut off only when
// they are all that follows their start; else each piece is overwritten in
// place by a blank line (spaces ending in CR LF), which is no entry and ends
// the piece's line before the next program's line begins. Both platforms
// undo appends by this plan.
#ifndef ZEL_PLATFORM_APPEND_UNDO_H_
#define ZEL_PLATFORM_APPEND_UNDO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

// Where one write of an append landed: its first byte's offset (-1 when it
// cannot be told) and its length.
struct AppendPiece {
  int64_t start = -1;
  size_t length = 0;
};

enum class UndoPlan {
  kNothing,   // nothing of the data was written
  kCutBack,   // truncate the file to the first piece's start
  kBlankOut,  // overwrite each piece with BlankFor(its length)
  kUnknown,   // where the data went cannot be told: it stays
};

// The plan for the pieces of a failed append, given the file's length now.
UndoPlan PlanUndo(const std::vector<AppendPiece>& pieces, int64_t file_size);

// What overwrites a piece of `length` bytes.
std::string BlankFor(size_t length);

}  // namespace zel

#endif  // ZEL_PLATFORM_APPEND_UNDO_H_
