#include "databank/bank_tool.h"

#include "common/paths.h"
#include "common/text.h"
#include "databank/bank_listing.h"
#include "databank/entry_format.h"
#include "databank/file_locations.h"
#include "databank/store.h"
#include "databank/swap_files.h"
#include "databank/swap_lock.h"

namespace zel {
namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  zel-bank query NAME KEY        print the value of KEY (an empty line when absent)\n"
    "  zel-bank set NAME KEY VALUE    store VALUE under KEY (an empty VALUE removes it)\n"
    "  zel-bank remove NAME KEY       remove the entries of KEY\n"
    "  zel-bank list NAME             print every entry, one key=value a line\n"
    "  zel-bank locks                 show the swap files (write locks) in the\n"
    "                                 shared temporary folder\n"
    "  zel-bank --version             show the version\n"
    "  zel-bank --help                show this text\n"
    "\n"
    "NAME is a databank name, such as 'C:\\FileLoc', or a name relative to the\n"
    "program's folder. Keys match without regard to letter case.\n"
    "Databanks are Windows-1252 text: an argument with a character outside it\n"
    "is refused, never stored as '?'.\n"
    "Exit status: 0 done; 1 the databank does not hold what was asked after a\n"
    "write, or cannot be read; 2 wrong usage, or an argument refused.\n";

int UsageError(Platform& platform, const std::string& message) {
  platform.WriteStderr("zel-bank: " + message + "\n" + kUsage);
  return kBankToolUsageError;
}

int Failed(Platform& platform, const std::string& message) {
  platform.WriteStderr("zel-bank: " + message + "\n");
  return kBankToolFailed;
}

// The number of arguments each command takes after its name.
int ExpectedArguments(const std::string& command) {
  if (command == "locks") return 0;
  if (command == "list") return 1;
  if (command == "query" || command == "remove") return 2;
  if (command == "set") return 3;
  return -1;
}

// Why the arguments cannot be given to the store; "" when they can. The store
// would refuse the same keys and values without a word.
std::string ArgumentProblem(const std::string& command, const std::vector<std::string>& args) {
  if (Trim(args[1]).empty()) return "the databank name is empty.";
  if (command == "list") return "";
  const std::string& key = args[2];
  if (Trim(key).empty()) return "the key is empty.";
  switch (RefuseEntry(key, command == "set" ? std::string_view(args[3]) : std::string_view())) {
    case EntryRefusal::kKeyHasEquals:
      return "a key cannot contain '='.";
    case EntryRefusal::kKeyHasLineBreak:
    case EntryRefusal::kValueHasLineBreak:
      return "keys and values cannot contain line breaks.";
    case EntryRefusal::kNone:
      break;
  }
  return "";
}

// Why NAME is refused before the store sees it; "" when it is not. A name
// that reaches a device (NUL, COM1, ...) is no databank file on either
// platform; the store would refuse it with only a line in the I/O log.
std::string DeviceNameProblem(const std::string& name) {
  if (!NamesReservedDevice(Trim(name))) return "";
  return "'" + Trim(name) +
         "' names a device (such as CON, NUL, COM1 or LPT1), not a databank file; nothing was "
         "read or written.";
}

// Why a listing is no databank's contents; "" when it is.
std::string ListingProblem(const std::string& name, const BankListing& listing) {
  switch (listing.outcome) {
    case BankListing::Outcome::kRead:
      return "";
    case BankListing::Outcome::kMissing:
      return "there is no databank file at " + listing.path + ".";
    case BankListing::Outcome::kUnreadable:
      return "the databank file " + listing.path + " cannot be read.";
    case BankListing::Outcome::kNoPath:
      break;
  }
  return "'" + Trim(name) + "' does not name a databank file.";
}

// Where the store says why it gave up a write.
std::string IoLogHint(DatabankStore& store) {
  return " (the I/O log " + store.RunPath() + "\\Database_IO.log may say why)";
}

// Reads the databank back, past every cache, and tells whether it holds
// `value` under `key` (for an empty value: no entry of `key`).
int CheckOutcome(Platform& platform, DatabankStore& store, const std::string& name,
                 const std::string& key, const std::string& value) {
  const std::string wanted = Trim(value);
  const std::string trimmed_key = Trim(key);
  {
    // One read of the key, as any reader would make it, mostly settles it.
    DatabankStore fresh(platform);
    if (EqualsIgnoreCase(fresh.Query(name, trimmed_key), wanted)) return 0;
  }
  // Else a full reading tells what is there, to say why.
  DatabankStore fresh(platform);
  const BankListing after = ListDatabank(platform, fresh, name);
  const bool absent_file = after.outcome == BankListing::Outcome::kMissing;
  if (after.outcome != BankListing::Outcome::kRead && !(absent_file && wanted.empty())) {
    return Failed(platform, "after the write, " + ListingProblem(name, after));
  }
  const std::string* found = after.Find(trimmed_key);
  if (wanted.empty()) {
    if (found == nullptr) return 0;
    return Failed(platform, "'" + trimmed_key + "' is still in " + after.path + " (value '" +
                                *found + "'): the removal was given up" + IoLogHint(store) + ".");
  }
  // The store takes a value that differs only in letter case as the same.
  if (found != nullptr && EqualsIgnoreCase(*found, wanted)) return 0;
  if (found == nullptr) {
    return Failed(platform, "'" + trimmed_key + "' is not in " + after.path +
                                " after the write: it was given up" + IoLogHint(store) + ".");
  }
  return Failed(platform, "'" + trimmed_key + "' in " + after.path + " holds '" + *found +
                              "', not '" + wanted + "': the write was given up" + IoLogHint(store) +
                              ".");
}

int List(Platform& platform, const std::string& name) {
  DatabankStore store(platform);
  const BankListing listing = ListDatabank(platform, store, name);
  const std::string problem = ListingProblem(name, listing);
  if (!problem.empty()) return Failed(platform, problem);
  std::string text;
  for (const auto& [key, value] : listing.entries) text += key + "=" + value + "\n";
  platform.WriteStdout(text);
  return 0;
}

int Locks(Platform& platform) {
  DatabankStore store(platform);
  const std::string folder = store.SwapFolder();  // the set-up finds TempDir
  std::string text =
      "Swap files in " + folder + " (time-out " + std::to_string(kSwapTimeoutMs / 1000) + " s):\n";
  if (folder != store.TempDir()) {
    text += "  (\"Temporary path\" " + store.TempDir() +
            " is relative: read against the program's folder)\n";
  }
  const std::vector<SwapFile> swaps = FindSwapFiles(platform, folder);
  if (swaps.empty()) text += "  none\n";
  for (const SwapFile& swap : swaps) {
    const std::string databank = swap.folder_part + "\\" + swap.file_part;
    text += "  " + swap.name + "  ";
    switch (swap.kind) {
      case SwapFileKind::kLock:
        text += "locks " + databank + "  ";
        text += swap.size == 0 ? std::string("empty lock")
                               : std::to_string(swap.size) + " bytes of a databank being rewritten";
        text += "  " + std::to_string(swap.age_seconds) + " s old";
        text += swap.timed_out ? "  PAST THE TIME-OUT\n" : "\n";
        break;
      case SwapFileKind::kMark:
        text += "marks its swap file as holding " +
                (swap.databank.empty() ? databank : swap.databank) + "\n";
        break;
      case SwapFileKind::kSetAside:
        text += std::to_string(swap.size) + " bytes set aside from a stale swap file of " +
                databank + ": they could not be told to be that databank's, or not merged " +
                "into it (the I/O log says which)\n";
        break;
    }
  }
  platform.WriteStdout(text);
  return 0;
}

}  // namespace

int RunBankTool(Platform& platform, const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(platform, "no command given.");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help" || command == "--version") {
    if (args.size() != 1) return UsageError(platform, command + " takes no arguments.");
    platform.WriteStdout(command == "--version" ? std::string("zel-bank ") + ZEL_VERSION + "\n"
                                                : std::string(kUsage));
    return 0;
  }
  const int expected = ExpectedArguments(command);
  if (expected < 0) return UsageError(platform, "unknown command '" + command + "'.");
  if (static_cast<int>(args.size()) - 1 != expected) {
    return UsageError(platform, "'" + command + "' takes " + std::to_string(expected) +
                                    " argument" + (expected == 1 ? "" : "s") + ", not " +
                                    std::to_string(args.size() - 1) + ".");
  }
  if (command == "locks") return Locks(platform);
  if (const std::string device = DeviceNameProblem(args[1]); !device.empty()) {
    platform.WriteStderr("zel-bank: " + device + "\n");
    return kBankToolUsageError;
  }
  if (!platform.ArgumentsAreWhole()) {
    // Stored with '?' in their place, two different keys would be one.
    platform.WriteStderr(
        "zel-bank: an argument holds a character that a databank cannot hold (databanks are "
        "Windows-1252 text); nothing was read or written.\n");
    return kBankToolUsageError;
  }
  const std::string problem = ArgumentProblem(command, args);
  if (!problem.empty()) return UsageError(platform, problem);
  if (command == "list") return List(platform, args[1]);

  const std::string& name = args[1];
  const std::string& key = args[2];
  DatabankStore store(platform);
  if (command == "query") {
    platform.WriteStdout(store.Query(name, key) + "\n");
    return 0;
  }
  const std::string value = command == "set" ? args[3] : "";
  store.Set(name, key, value);
  return CheckOutcome(platform, store, name, key, value);
}

}  // namespace zel
