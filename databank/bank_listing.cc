#include "databank/bank_listing.h"

#include <algorithm>
#include <set>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/swap_view.h"

namespace zel {
namespace {

// How long a listing gives another program's rewrite to end.
constexpr int64_t kListSettleMs = 1000;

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
  std::set<std::string> seen;  // upper-case keys met so far
  for (const BankLine& line : SplitLines(contents)) {
    const size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = Trim(line.text.substr(0, equals));
    if (key.empty() || !seen.insert(AnsiUpper(key)).second) continue;
    const std::string_view value = EntryValue(line.text);
    if (!value.empty()) entries.emplace_back(key, std::string(value));
  }
  return entries;
}

BankListing ListDatabank(Platform& platform, DatabankStore& store, const std::string& name) {
  BankListing listing;
  const std::string trimmed_name = Trim(name);
  if (trimmed_name.empty()) return listing;
  listing.path = store.ResolveDatabankPath(trimmed_name);
  if (listing.path.empty()) return listing;  // a name that names no databank

  // Read as Query reads: while a rewrite is under way, a swap file known to
  // hold this databank holds it as it was, and answers for every key that
  // the databank's file (missing, or being rebuilt) does not show. Keys
  // whose first entry is empty are left out, and nothing is removed: a
  // listing only reads.
  const SwapNames names = store.SwapNamesFor(trimmed_name);
  const std::string stored = StoredDatabankPath(platform, listing.path);
  std::string contents;
  bool read = false;
  std::vector<std::string> moved;
  // Another program's rewrite whose swap file cannot be placed yet is given
  // the time a reader gives it to end.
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
  const bool rewrite_under_way = !moved.empty();
  if (!read && !rewrite_under_way) {
    listing.outcome = platform.FileExists(listing.path) ? BankListing::Outcome::kUnreadable
                                                        : BankListing::Outcome::kMissing;
    return listing;
  }
  listing.outcome = BankListing::Outcome::kRead;
  listing.entries = BankEntries(contents);
  std::set<std::string> shown;
  for (const auto& [key, value] : listing.entries) shown.insert(AnsiUpper(key));
  for (const std::string& held : moved) {
    for (auto& entry : BankEntries(held)) {
      if (shown.insert(AnsiUpper(entry.first)).second) listing.entries.push_back(std::move(entry));
    }
  }
  return listing;
}

}  // namespace zel
