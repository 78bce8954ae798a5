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
  if (listing.path.empty() || listing.path.back() == '\\') return listing;

  // The keys and their order come from the file; while a rewrite is under
  // way the databank is missing and its swap file holds it as it was.
  std::string contents;
  const bool read = platform.ReadAll(listing.path, &contents);
  if (contents.empty()) {
    std::string moved;
    const std::string swap_path =
        SwapPath(store.TempDir(), trimmed_name, LastComponent(trimmed_name));
    if (platform.ReadAll(swap_path, &moved) && !moved.empty()) {
      contents = std::move(moved);
    } else if (!read) {
      listing.outcome = platform.FileExists(listing.path) ? BankListing::Outcome::kUnreadable
                                                          : BankListing::Outcome::kMissing;
      return listing;
    }
  }
  listing.outcome = BankListing::Outcome::kRead;
  // Each value is the store's own answer, read with its protocol against
  // writers at work. Keys whose first entry is empty are never asked for:
  // Query would remove such an entry, and a listing only reads.
  for (const auto& [key, value_in_file] : BankEntries(contents)) {
    std::string value = store.Query(trimmed_name, key);
    if (!value.empty()) listing.entries.emplace_back(key, std::move(value));
  }
  return listing;
}

}  // namespace zel
