// Every entry of a databank, read the way Query reads each key: for the
// databank tool's "list" command and for checking what a write left behind;
// and whether the databank could be read at all, which Query does not tell
// (it answers "" for an absent entry and for a file it cannot read alike).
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

#include <functional>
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
    kMissing,     // there is no file at `path`, as the file system says
    kUnreadable,  // there is a file (or something) that could not be read, or
                  // whether there is one cannot be told (a closed folder)
    kNoPath,      // the name does not denote a file
  };
  Outcome outcome = Outcome::kNoPath;
  // kUnreadable: the file is larger than any databank (kMaxReadBytes), and
  // is not read in.
  bool too_large = false;
  std::string path;  // the databank's file path as the store resolves it
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of `key` (letter case ignored); nullptr when it is absent.
  const std::string* Find(std::string_view key) const;
};

// Receives the entries of a databank one by one, as they are found.
using EntrySink = std::function<void(std::string_view key, std::string_view value)>;

// Reads the databank `name`, resolved by `store` (which runs the set-up on
// first use, and gives the shared temporary folder where its swap file
// lies), and hands each entry to `each`, in order. The outcome and the path
// are in the result; its `entries` stay empty. The file is held once and no
// entry is copied, so reading a large databank costs its size once.
// `each` is called only when the file was read.
BankListing ReadDatabankEntries(Platform& platform, DatabankStore& store, const std::string& name,
                                const EntrySink& each);

// ReadDatabankEntries, with the entries collected in the result.
BankListing ListDatabank(Platform& platform, DatabankStore& store, const std::string& name);

// The entries of databank text, as above.
std::vector<std::pair<std::string, std::string>> BankEntries(std::string_view contents);

}  // namespace zel

#endif  // ZEL_DATABANK_BANK_LISTING_H_
