// zel-bank's commands: the table, and the function that carries out each.
//
// A command is one entry in BankCommands() and its handler here. The entry
// gives what the usage text shows and what the arguments must be; the handler
// is called only with arguments that passed their checks (bank_arguments.h).
// Every command has its test in bank_tool_test.cc and its section in the
// manual page (packaging/man/zel-bank.1.in).
#include <string>
#include <vector>

#include "databank/bank_listing.h"
#include "databank/store.h"
#include "databank/swap_files.h"
#include "databank/swap_lock.h"
#include "tools/bank_command.h"
#include "tools/bank_readback.h"

namespace zel {
namespace {

// Output of "list" goes out in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

int Query(Platform& platform, const std::vector<std::string>& args) {
  const std::string& name = args[0];
  DatabankStore store(platform);
  const std::string value = store.Query(name, args[1]);
  if (value.empty()) {
    // The store answers "" for a databank it cannot read too: the key is
    // absent only from a databank that was read, or is not there at all.
    const BankListing listing = ReadDatabankEntries(platform, store, name, [](auto, auto) {});
    if (listing.outcome == BankListing::Outcome::kUnreadable) {
      return ReportFailure(platform, ListingProblem(name, listing));
    }
  }
  platform.WriteStdout(value + "\n");
  return 0;
}

// Sets the entry, then reads the databank back: the store gives a write up
// without a word.
int SetEntry(Platform& platform, const std::string& name, const std::string& key,
             const std::string& value) {
  DatabankStore store(platform);
  store.Set(name, key, value);
  return CheckWriteOutcome(platform, store, name, key, value);
}

int Set(Platform& platform, const std::vector<std::string>& args) {
  return SetEntry(platform, args[0], args[1], args[2]);
}

// An empty value removes every entry of the key.
int Remove(Platform& platform, const std::vector<std::string>& args) {
  return SetEntry(platform, args[0], args[1], "");
}

// Prints the entries as they are read, a piece at a time: a large databank
// is held once, never copied whole into the output.
int List(Platform& platform, const std::vector<std::string>& args) {
  const std::string& name = args[0];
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
  if (!problem.empty()) return ReportFailure(platform, problem);
  platform.WriteStdout(piece);
  return 0;
}

int Locks(Platform& platform, const std::vector<std::string>& /*args*/) {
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

const std::vector<BankCommand>& BankCommands() {
  using A = BankArgument;
  static const std::vector<BankCommand> commands = {
      {"query", {A::kName, A::kKey}, "print the value of KEY (an empty line when absent)", Query},
      {"set",
       {A::kName, A::kKey, A::kValue},
       "store VALUE under KEY (an empty or blank VALUE,\nsuch as \"\" or \"   \", removes it)",
       Set},
      {"remove", {A::kName, A::kKey}, "remove the entries of KEY", Remove},
      {"list", {A::kName}, "print every entry, one key=value a line", List},
      {"locks", {}, "show the swap files (write locks) in the\nshared temporary folder", Locks},
  };
  return commands;
}

}  // namespace zel
