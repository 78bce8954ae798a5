#include "databank/bank_tool.h"

#include "common/paths.h"
#include "common/text.h"
#include "databank/bank_listing.h"
#include "databank/bank_tool_arguments.h"
#include "databank/file_locations.h"
#include "databank/store.h"
#include "databank/swap_files.h"
#include "databank/swap_lock.h"

namespace zel {
namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  zel-bank query NAME KEY        print the value of KEY (an empty line when absent)\n"
    "  zel-bank set NAME KEY VALUE    store VALUE under KEY (an empty or blank VALUE,\n"
    "                                 such as \"\" or \"   \", removes it)\n"
    "  zel-bank remove NAME KEY       remove the entries of KEY\n"
    "  zel-bank list NAME             print every entry, one key=value a line\n"
    "  zel-bank locks                 show the swap files (write locks) in the\n"
    "                                 shared temporary folder\n"
    "  zel-bank --version             show the version\n"
    "  zel-bank --help                show this text\n"
    "\n"
    "NAME is a databank's full name, drive and folders included, such as\n"
    "'C:\\FileLoc' or 'C:\\Cluster\\STATUS'. Keys match without regard to letter\n"
    "case. A key or value that starts with '-' goes after '--', which ends the\n"
    "options: zel-bank set -- 'C:\\Cluster\\STATUS' Offset -5\n"
    "Databanks are Windows-1252 text: an argument with a character outside it\n"
    "is refused, never stored as '?'.\n"
    "Exit status: 0 done; 1 the databank cannot be read, or does not hold what\n"
    "was asked after a write; 2 wrong usage, or an argument refused.\n";

// Output of "list" goes out in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

int UsageError(Platform& platform, const std::string& message) {
  platform.WriteStderr("zel-bank: " + message + "\n" + kUsage);
  return kBankToolUsageError;
}

int Failed(Platform& platform, const std::string& message) {
  platform.WriteStderr("zel-bank: " + message + "\n");
  return kBankToolFailed;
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

// Reads the databank back, past every cache, and tells whether it holds
// `value` under `key` (for an empty value: no entry of `key`).
int CheckOutcome(Platform& platform, DatabankStore& store, const std::string& name,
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
    return Failed(platform,
                  "after the write, " + ListingProblem(name, after) +
                      (wanted.empty() ? " Whether '" + trimmed_key + "' is gone cannot be told."
                                      : std::string()));
  }
  if (wanted.empty()) {
    if (!found) return 0;
    return Failed(platform, "'" + trimmed_key + "' is still in " + after.path + " (value '" + held +
                                "'): the removal was given up" + IoLogHint(store) + ".");
  }
  // The store takes a value that differs only in letter case as the same.
  if (found && EqualsIgnoreCase(held, wanted)) return 0;
  if (!found) {
    return Failed(platform, "'" + trimmed_key + "' is not in " + after.path +
                                " after the write: it was given up" + IoLogHint(store) + ".");
  }
  return Failed(platform, "'" + trimmed_key + "' in " + after.path + " holds '" + held +
                              "', not '" + wanted + "': the write was given up" + IoLogHint(store) +
                              ".");
}

int Query(Platform& platform, const std::string& name, const std::string& key) {
  DatabankStore store(platform);
  const std::string value = store.Query(name, key);
  if (value.empty()) {
    // The store answers "" for a databank it cannot read too: the key is
    // absent only from a databank that was read, or is not there at all.
    const BankListing listing = ReadDatabankEntries(platform, store, name, [](auto, auto) {});
    if (listing.outcome == BankListing::Outcome::kUnreadable) {
      return Failed(platform, ListingProblem(name, listing));
    }
  }
  platform.WriteStdout(value + "\n");
  return 0;
}

// Prints the entries as they are read, a piece at a time: a large databank
// is held once, never copied whole into the output.
int List(Platform& platform, const std::string& name) {
  DatabankStore store(platform);
  std::string piece;
  const BankListing listing =
      ReadDatabankEntries(platform, store, name, [&](std::string_view key, std::string_view value) {
        piece.append(key).append("=").append(value).append("\n");
        if (piece.size() < kOutputPiece) return;
        platform.WriteStdout(piece);
        piece.clear();
      });
  const std::string problem = ListingProblem(name, listing);
  if (!problem.empty()) return Failed(platform, problem);
  platform.WriteStdout(piece);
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
  BankToolCall call;
  const std::string problem = ParseBankToolArguments(args, &call);
  if (!problem.empty()) return UsageError(platform, problem);
  if (call.kind == BankToolCall::Kind::kHelp) {
    platform.WriteStdout(kUsage);
    return 0;
  }
  if (call.kind == BankToolCall::Kind::kVersion) {
    platform.WriteStdout(std::string("zel-bank ") + ZEL_VERSION + "\n");
    return 0;
  }
  if (call.command == "locks") return Locks(platform);
  if (const std::string device = DeviceNameProblem(call.operands[0]); !device.empty()) {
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
  const std::vector<std::string>& operands = call.operands;
  const std::string& name = operands[0];
  if (call.command == "list") return List(platform, name);
  const std::string& key = operands[1];
  if (call.command == "query") return Query(platform, name, key);
  const std::string value = call.command == "set" ? operands[2] : "";
  DatabankStore store(platform);
  store.Set(name, key, value);
  return CheckOutcome(platform, store, name, key, value);
}

}  // namespace zel
