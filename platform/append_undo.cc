#include "platform/append_undo.h"

namespace zel {

UndoPlan PlanUndo(const std::vector<AppendPiece>& pieces, int64_t file_size) {
  if (pieces.empty()) return UndoPlan::kNothing;
  int64_t end = pieces.front().start;
  bool contiguous = true;
  for (const AppendPiece& piece : pieces) {
    if (piece.start < 0 || piece.start < end) return UndoPlan::kUnknown;
    if (piece.start > end) contiguous = false;  // another program's bytes lie between
    end = piece.start + static_cast<int64_t>(piece.length);
  }
  // A program appending without any lock in the instant between the look at
  // the length and the cut would lose its bytes with ours; no file system
  // call can close that instant.
  if (contiguous && file_size == end) return UndoPlan::kCutBack;
  return UndoPlan::kBlankOut;
}

std::string BlankFor(size_t length) {
  if (length < 2) return std::string(length, ' ');
  return std::string(length - 2, ' ') + "\r\n";
}

}  // namespace zel
