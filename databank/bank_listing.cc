#include "databank/bank_listing.h"

#include <set>

#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/swap_lock.h"

namespace zel {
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

  // Read as Query reads: while a rewrite is under way, the swap file holds
  // the databank as it was, and answers for every key that the databank's
  // file (missing, or being rebuilt) does not show. Keys whose first entry
  // is empty are left out, and nothing is removed: a listing only reads.
  std::string contents;
  const bool read = platform.ReadAll(listing.path, &contents);
  std::string moved;
  const std::string swap_path =
      DatabankSwapPath(store.TempDir(), StoredDatabankPath(platform, listing.path));
  const bool rewrite_under_way = ReadSwapContents(platform, swap_path, &moved);
  if (!read && !rewrite_under_way) {
    listing.outcome = platform.FileExists(listing.path) ? BankListing::Outcome::kUnreadable
                                                        : BankListing::Outcome::kMissing;
    return listing;
  }
  listing.outcome = BankListing::Outcome::kRead;
  listing.entries = BankEntries(contents);
  if (rewrite_under_way) {
    std::set<std::string> shown;
    for (const auto& [key, value] : listing.entries) shown.insert(AnsiUpper(key));
    for (auto& entry : BankEntries(moved)) {
      if (shown.count(AnsiUpper(entry.first)) == 0) listing.entries.push_back(std::move(entry));
    }
  }
  return listing;
}

}  // namespace zel
