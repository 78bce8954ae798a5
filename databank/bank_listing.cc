#include "databank/bank_listing.h"

#include <algorithm>
#include <unordered_set>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/swap_names.h"
#include "databank/swap_view.h"

namespace zel {
namespace {

// How long a listing gives another program's rewrite to end.
constexpr int64_t kListSettleMs = 1000;

// Keys compared without regard to letter case, as views into the text read.
struct KeyHash {
  size_t operator()(std::string_view key) const { return HashIgnoringCase(key); }
};
struct KeyEqual {
  bool operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreCase(a, b); }
};
using KeySet = std::unordered_set<std::string_view, KeyHash, KeyEqual>;

// Hands `each` the first entry of each key in `contents` whose value is not
// empty. With `shown`, a key already there is passed over and a key handed
// on is added: so files walked one after the other list each key once.
void WalkEntries(std::string_view contents, KeySet* shown, const EntrySink& each) {
  KeySet seen;
  size_t position = 0;
  BankLine line;
  while (ReadLine(contents, &position, &line)) {
    const size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = TrimView(line.text.substr(0, equals));
    if (key.empty() || !seen.insert(key).second) continue;
    const std::string_view value = EntryValue(line.text);
    if (value.empty()) continue;
    if (shown != nullptr && !shown->insert(key).second) continue;
    each(key, value);
  }
}

}  // namespace

const std::string* BankListing::Find(std::string_view key) const {
  const std::string trimmed = Trim(key);
  for (const auto& [entry_key, value] : entries) {
    if (EqualsIgnoreCase(entry_key, trimmed)) return &value;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> BankEntries(std::string_view contents) {
  std::vector<std::pair<std::string, std::string>> entries;
  WalkEntries(contents, nullptr, [&entries](std::string_view key, std::string_view value) {
    entries.emplace_back(key, value);
  });
  return entries;
}

BankListing ReadDatabankEntries(Platform& platform, DatabankStore& store, const std::string& name,
                                const EntrySink& each) {
  BankListing listing;
  const std::string trimmed_name = Trim(name);
  if (trimmed_name.empty()) return listing;
  listing.path = store.ResolveDatabankPath(trimmed_name);
  if (listing.path.empty()) return listing;  // a name that names no databank

  // Read as Query reads: while a rewrite is under way, a swap file known to
  // hold this databank holds it as it was, and answers for every key that
  // the databank's file (missing, or being rebuilt) does not show. Keys
  // whose first entry is empty are left out, and nothing is removed: a
  // listing only reads. Another program's rewrite whose swap file cannot be
  // placed yet is given the time a reader gives it to end.
  const SwapNames names = store.SwapNamesFor(trimmed_name);
  const std::string stored = StoredDatabankPath(platform, listing.path);
  std::string contents;
  bool read = false;
  std::vector<std::string> moved;
  const int64_t start_ms = AbsoluteMs(platform.Now());
  for (int pause_ms = 0;; pause_ms = std::min(std::max(pause_ms * 2, 1), 10)) {
    if (pause_ms > 0) platform.SleepMs(pause_ms);
    read = platform.ReadAll(listing.path, &contents);
    moved.clear();
    bool unplaced = false;
    for (const std::string& swap_path : {names.ours, names.theirs}) {
      if (swap_path.empty()) continue;
      SwapView swap = LookAtSwap(platform, swap_path, stored);
      if (swap.IsTheDatabanks(read, contents)) {
        moved.push_back(std::move(swap.contents));
      } else if (swap.holds_data()) {
        unplaced = true;
      }
    }
    if (!unplaced || AbsoluteMs(platform.Now()) - start_ms >= kListSettleMs) break;
  }
  if (!read && moved.empty()) {
    listing.outcome = platform.IsAbsent(listing.path) ? BankListing::Outcome::kMissing
                                                      : BankListing::Outcome::kUnreadable;
    FileInfo info;
    listing.too_large = listing.outcome == BankListing::Outcome::kUnreadable &&
                        platform.Stat(listing.path, &info) && info.size > kMaxReadBytes;
    return listing;
  }
  listing.outcome = BankListing::Outcome::kRead;
  // The databank's own entries first; a rewrite's moved copies add only
  // keys it lacks.
  KeySet shown;
  KeySet* const shared = moved.empty() ? nullptr : &shown;
  WalkEntries(contents, shared, each);
  for (const std::string& held : moved) WalkEntries(held, shared, each);
  return listing;
}

BankListing ListDatabank(Platform& platform, DatabankStore& store, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> entries;
  BankListing listing = ReadDatabankEntries(
      platform, store, name, [&entries](std::string_view key, std::string_view value) {
        entries.emplace_back(key, value);
      });
  listing.entries = std::move(entries);
  return listing;
}

}  // namespace zel
