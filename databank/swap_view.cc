/*
 * Classifies a databank's swap file for a reader: LookAtSwap records its id and reads it only when
 * a writer of the databank made it; IsTheDatabanks then decides whether the contents count as the
 * databank's.
 */
#include "databank/swap_view.h"

#include "databank/owner_marks.h"
#include "databank/swap_contents.h"

namespace zel {

bool SwapView::IsTheDatabanks(bool databank_read, const std::string& databank_text) const {
  if (kind == Kind::kMarked) return true;
  // Unmarked contents count only beside a databank that was read and looks rebuilt from them.
  return kind == Kind::kUnplaced && databank_read && LooksRebuiltFrom(databank_text, contents);
}

SwapView LookAtSwap(Platform& platform, const std::string& swap_path, const std::string& databank) {
  SwapView view;
  FileInfo info;
  if (!platform.Stat(swap_path, &info)) return view;
  view.id = info.id;
  view.kind = SwapView::Kind::kLock;
  if (info.size == 0 || !platform.OwnedByWriterOf(swap_path, databank)) return view;
  if (!platform.ReadAll(swap_path, &view.contents) || view.contents.empty()) {
    view.contents.clear();
    return view;  // gone meanwhile: its writer released it
  }
  view.kind = MarkedAsHolding(platform, swap_path, databank, info.id) ? SwapView::Kind::kMarked
                                                                      : SwapView::Kind::kUnplaced;
  return view;
}

}  // namespace zel
