#include "tools/bank_readback.h"

#include "common/text.h"
#include "tools/bank_command.h"

namespace zel {
namespace {

// Where the store says why it gave up a write.
std::string IoLogHint(DatabankStore& store) {
  return " (the I/O log " + store.RunPath() + "\\Database_IO.log may say why)";
}

// Reads the databank afresh, past every cache, for the value of `key`:
// `*found` is false when the key is absent.
BankListing ReadKey(Platform& platform, const std::string& name, const std::string& key,
                    bool* found, std::string* value) {
  *found = false;
  DatabankStore fresh(platform);
  return ReadDatabankEntries(platform, fresh, name,
                             [&](std::string_view entry_key, std::string_view entry_value) {
                               if (*found || !EqualsIgnoreCase(entry_key, key)) return;
                               *found = true;
                               *value = std::string(entry_value);
                             });
}

}  // namespace

std::string ListingProblem(const std::string& name, const BankListing& listing) {
  switch (listing.outcome) {
    case BankListing::Outcome::kRead:
      return "";
    case BankListing::Outcome::kMissing:
      return "there is no databank file at " + listing.path + ".";
    case BankListing::Outcome::kUnreadable:
      if (listing.too_large) {
        return "the databank file " + listing.path + " is larger than " +
               std::to_string(kMaxReadBytes >> 20) + " MB, more than any databank holds: it is " +
               "not read.";
      }
      return "the databank file " + listing.path + " cannot be read.";
    case BankListing::Outcome::kNoPath:
      break;
  }
  return "'" + Trim(name) + "' does not name a databank file.";
}

int CheckWriteOutcome(Platform& platform, DatabankStore& store, const std::string& name,
                      const std::string& key, const std::string& value) {
  const std::string wanted = Trim(value);
  const std::string trimmed_key = Trim(key);
  if (!wanted.empty()) {
    // One read of the key, as any reader would make it, mostly settles it.
    DatabankStore fresh(platform);
    if (EqualsIgnoreCase(fresh.Query(name, trimmed_key), wanted)) return 0;
  }
  // Else a reading of the file tells what is there, or says why not: an
  // absent key and a databank that cannot be read both read as "".
  bool found = false;
  std::string held;
  const BankListing after = ReadKey(platform, name, trimmed_key, &found, &held);
  if (after.outcome == BankListing::Outcome::kMissing && wanted.empty()) return 0;
  if (after.outcome != BankListing::Outcome::kRead) {
    return ReportFailure(
        platform, "after the write, " + ListingProblem(name, after) +
                      (wanted.empty() ? " Whether '" + trimmed_key + "' is gone cannot be told."
                                      : std::string()));
  }
  if (wanted.empty()) {
    if (!found) return 0;
    return ReportFailure(platform, "'" + trimmed_key + "' is still in " + after.path + " (value '" +
                                       held + "'): the removal was given up" + IoLogHint(store) +
                                       ".");
  }
  // The store takes a value that differs only in letter case as the same.
  if (found && EqualsIgnoreCase(held, wanted)) return 0;
  if (!found) {
    return ReportFailure(platform, "'" + trimmed_key + "' is not in " + after.path +
                                       " after the write: it was given up" + IoLogHint(store) +
                                       ".");
  }
  return ReportFailure(platform, "'" + trimmed_key + "' in " + after.path + " holds '" + held +
                                     "', not '" + wanted + "': the write was given up" +
                                     IoLogHint(store) + ".");
}

}  // namespace zel
