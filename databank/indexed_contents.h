// A databank file's contents with an index of where each key's first entry
// lies, so that many look-ups in one unchanged file cost about two passes
// over it instead of one search each.
//
// The first look-up is a plain search; the second builds the index: a table,
// by a hash of each entry's key (its part before the first "=", blanks
// aside, in upper case), of where the first line with a key of that hash
// starts. A look-up answers exactly as FindEntry over the same contents: a
// key whose line by hash turns out to hold another key (two keys with one
// hash), and a key no entry can hold, are searched for in the contents
// themselves.
#ifndef ZEL_DATABANK_INDEXED_CONTENTS_H_
#define ZEL_DATABANK_INDEXED_CONTENTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "databank/entry_format.h"

namespace zel {

class IndexedContents {
 public:
  IndexedContents() = default;
  explicit IndexedContents(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }

  // The first entry of `key`, as FindEntry(text(), key) finds it.
  FoundEntry Find(std::string_view key) const;

  // Adds `added` at the end (whole lines, as an append writes them).
  void Append(std::string_view added);
  // Puts `bytes` over the bytes at `offset`, which hold part of one entry's
  // value (as an inscription writes it): no key and no line end changes.
  void OverwriteValue(size_t offset, std::string_view bytes);

 private:
  void BuildIndex() const;
  void IndexLinesFrom(size_t position) const;
  // Enters the line at `start` under `hash`, unless an earlier line holds
  // that hash.
  void Enter(uint64_t hash, size_t start) const;

  std::string text_;
  // Open addressing, a power of two long and at most half full: each slot
  // holds a hash and one more than the start of the first line with a key
  // of that hash (0: empty). Built on the first Find.
  mutable std::vector<std::pair<uint64_t, size_t>> table_;
  mutable size_t entered_ = 0;
  mutable bool indexed_ = false;
  mutable bool searched_once_ = false;
};

}  // namespace zel

#endif  // ZEL_DATABANK_INDEXED_CONTENTS_H_
