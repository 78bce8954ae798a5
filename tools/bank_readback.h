// What zel-bank learns from a databank's file besides the store's answers.
// The store itself never reports a failure: it answers "" both for an absent
// entry and for a databank it cannot read, and gives a write up with only a
// line in the I/O log. So zel-bank looks at the file (bank_listing.h) before
// it calls an entry absent, and reads the databank back after a write,
// afresh and past every cache, to tell whether it holds what was asked.
#ifndef ZEL_TOOLS_BANK_READBACK_H_
#define ZEL_TOOLS_BANK_READBACK_H_

#include <string>

#include "databank/bank_listing.h"
#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

// Why `listing`, a reading of the databank `name`, is no databank's contents,
// as a sentence for the user; "" when it is.
std::string ListingProblem(const std::string& name, const BankListing& listing);

// Reads the databank `name` back after `store` was asked to set `key` to
// `value` (for an empty or blank value: to remove it), and tells whether it
// holds that: 0 when it does (a value that differs only in letter case counts,
// as the store treats it), else kBankToolFailed with the reason on standard
// error, where the store's I/O log may say more.
int CheckWriteOutcome(Platform& platform, DatabankStore& store, const std::string& name,
                      const std::string& key, const std::string& value);

}  // namespace zel

#endif  // ZEL_TOOLS_BANK_READBACK_H_
