#include "databank/bank_listing.h"

#include <set>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/swap_lock.h"

namespace zel {
namespace {

// At most this many reads of one listing; the last is taken as it is.
constexpr int kMaxReads = 100;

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
  if (listing.path.empty() || listing.path.back() == '\\') return listing;

  // Readers look for the swap file by the databank's own file name, as Query
  // does: while a rewrite is at work the databank itself may be missing. A
  // read that a writer may have disturbed (its swap file appeared, or the
  // file's size or stamp changed meanwhile) is made again for as long as a
  // writer may hold the lock.
  const std::string swap_path =
      SwapPath(store.TempDir(), trimmed_name, LastComponent(trimmed_name));
  int64_t wait_start_ms = -1;
  const int64_t start_ms = AbsoluteMs(platform.Now());
  std::string contents;
  for (int read = 1;; ++read) {
    const bool swap_gone = WaitWhileSwapExists(platform, swap_path, &wait_start_ms);
    const bool may_read_again =
        swap_gone && read < kMaxReads && AbsoluteMs(platform.Now()) - start_ms <= kSwapTimeoutMs;
    FileInfo before;
    if (!platform.Stat(listing.path, &before)) {
      if (may_read_again && platform.FileExists(swap_path)) continue;
      listing.outcome = BankListing::Outcome::kMissing;
      return listing;
    }
    if (!platform.ReadAll(listing.path, &contents)) {
      if (may_read_again && platform.FileExists(swap_path)) continue;
      listing.outcome = BankListing::Outcome::kUnreadable;
      return listing;
    }
    if (!may_read_again) break;
    FileInfo after;
    if (platform.Stat(listing.path, &after) && after.size == before.size &&
        after.modified_seconds == before.modified_seconds && !platform.FileExists(swap_path)) {
      break;
    }
  }
  listing.outcome = BankListing::Outcome::kRead;
  listing.entries = BankEntries(contents);
  return listing;
}

}  // namespace zel
