// What a reader makes of a databank's swap file.
//
// A reader never waits for a lock and never clears one. An empty swap file,
// or one that someone who may not write the databank made, is a lock and no
// more: the databank itself is what there is to read. One that holds a
// databank is read when it is known to hold this one: its owner mark says so
// (a rewrite of ours), or the databank beside it reads as a rewrite of it
// that has begun (another program's rewrite; see swap_contents.h). One that
// holds a databank that cannot be placed is left unread: it may be another
// databank's whose swap name meets this one's.
#ifndef ZEL_DATABANK_SWAP_VIEW_H_
#define ZEL_DATABANK_SWAP_VIEW_H_

#include <string>

#include "platform/platform.h"

namespace zel {

struct SwapView {
  enum class Kind {
    kNone,      // no swap file
    kLock,      // a lock only: empty, or not made by a writer of the databank
    kMarked,    // holds the databank, by its owner mark
    kUnplaced,  // holds a databank without a mark for this one
  };
  Kind kind = Kind::kNone;
  std::string contents;  // kMarked, kUnplaced: what it holds
  FileId id;             // the swap file, when there is one

  bool holds_data() const { return kind == Kind::kMarked || kind == Kind::kUnplaced; }
  // Whether its contents are the databank's, beside a databank file that
  // holds `databank_text` (`databank_read`: whether that was read).
  bool IsTheDatabanks(bool databank_read, const std::string& databank_text) const;
};

// Looks at the swap file at `swap_path` for a reader of the databank whose
// stored path is `databank`.
SwapView LookAtSwap(Platform& platform, const std::string& swap_path, const std::string& databank);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_VIEW_H_
