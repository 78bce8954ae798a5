// Every entry of a databank, read the way Query reads each key: for the
// databank tool's "list" command and for checking what a write left behind.
//
// The listing holds the first entry of each key (keys compared without regard
// to letter case), with the key and value trimmed, in the order of the file.
// A key whose first entry has an empty value reads as absent and is left out,
// as are lines without "=" and lines whose key is blank. While a rewrite is
// under way, the swap file (the databank as it was) answers for the keys the
// databank's file does not show, as it does for Query; the file is read once.
// Nothing is written to the databank.
#ifndef ZEL_DATABANK_BANK_LISTING_H_
#define ZEL_DATABANK_BANK_LISTING_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

struct BankListing {
  enum class Outcome {
    kRead,        // the file was read; `entries` holds what it says
    kMissing,     // there is no file at `path`
    kUnreadable,  // the file is there but could not be read
    kNoPath,      // the name does not denote a file
  };
  Outcome outcome = Outcome::kNoPath;
  std::string path;  // the databank's file path as the store resolves it
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of `key` (letter case ignored); nullptr when it is absent.
  const std::string* Find(std::string_view key) const;
};

// Reads the databank `name`, resolved by `store` (which runs the set-up on
// first use, and gives the shared temporary folder where its swap file
// lies).
BankListing ListDatabank(Platform& platform, DatabankStore& store, const std::string& name);

// The entries of databank text, as above.
std::vector<std::pair<std::string, std::string>> BankEntries(std::string_view contents);

}  // namespace zel

#endif  // ZEL_DATABANK_BANK_LISTING_H_
