#include "databank/indexed_contents.h"

#include "common/text.h"

namespace zel {
namespace {

// Keys that are equal without regard to case have one hash. All of the key
// counts: numbered keys ("Application 1234 path") differ only in a few bytes
// anywhere.
uint64_t KeyHash(std::string_view key) { return HashIgnoringCase(key); }

// Whether no line's key can equal `key`'s plain form, or it could seem to
// across such bytes: FindEntry then searches the contents line by line.
bool OddKey(std::string_view key) {
  return key.empty() || key.front() == ' ' || key.back() == ' ' ||
         key.find_first_of("=\r\n") != std::string_view::npos;
}

}  // namespace

FoundEntry IndexedContents::Find(std::string_view key) const {
  if (OddKey(key)) return FindEntry(text_, key);
  // One look-up costs one search; the index, which costs a few, pays from
  // the second on.
  if (!indexed_ && !searched_once_) {
    searched_once_ = true;
    return FindEntry(text_, key);
  }
  if (!indexed_) BuildIndex();
  const uint64_t hash = KeyHash(key);
  const size_t mask = table_.size() - 1;
  size_t slot = hash & mask;
  while (table_[slot].second != 0 && table_[slot].first != hash) slot = (slot + 1) & mask;
  if (table_[slot].second == 0) return FoundEntry();
  FoundEntry entry;
  size_t position = table_[slot].second - 1;
  ReadLine(text_, &position, &entry.line);
  if (!LineHasKey(entry.line.text, key)) return FindEntry(text_, key);  // two keys, one hash
  entry.found = true;
  entry.equals_index = entry.line.text.find('=');
  return entry;
}

void IndexedContents::Append(std::string_view added) {
  const size_t old_size = text_.size();
  text_.append(added);
  if (!indexed_) return;
  // Added to a last line without a line end, the bytes may change that
  // line's key: the index is built again on the next look-up.
  if (old_size > 0 && text_[old_size - 1] != '\n' && text_[old_size - 1] != '\r') {
    indexed_ = false;
    return;
  }
  IndexLinesFrom(old_size);
}

void IndexedContents::OverwriteValue(size_t offset, std::string_view bytes) {
  text_.replace(offset, bytes.size(), bytes);
}

void IndexedContents::BuildIndex() const {
  // Room for one entry in 64 bytes of text at half load; grown as needed.
  size_t slots = 16;
  while (slots < text_.size() / 32) slots *= 2;
  table_.assign(slots, {0, 0});
  entered_ = 0;
  IndexLinesFrom(0);
  indexed_ = true;
}

void IndexedContents::IndexLinesFrom(size_t position) const {
  BankLine line;
  while (ReadLine(text_, &position, &line)) {
    const size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) continue;
    Enter(KeyHash(TrimView(line.text.substr(0, equals))), line.offset);
  }
}

void IndexedContents::Enter(uint64_t hash, size_t start) const {
  if (2 * (entered_ + 1) > table_.size()) {
    std::vector<std::pair<uint64_t, size_t>> old(2 * table_.size(), {0, 0});
    old.swap(table_);
    entered_ = 0;
    // Entered again in any order: each hash has one slot, holding its line.
    for (const auto& [old_hash, old_start] : old) {
      if (old_start != 0) Enter(old_hash, old_start - 1);
    }
  }
  const size_t mask = table_.size() - 1;
  size_t slot = hash & mask;
  while (table_[slot].second != 0) {
    if (table_[slot].first == hash) return;  // an earlier line holds it
    slot = (slot + 1) & mask;
  }
  table_[slot] = {hash, start + 1};
  ++entered_;
}

}  // namespace zel
