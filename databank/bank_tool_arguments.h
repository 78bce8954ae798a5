// zel-bank's command line, checked in one place before anything is read or
// written: the options, the command and the number of its arguments, and
// names, keys and values that the store would refuse, or would take in a way
// nobody means.
//
// The options "--help" (or "-h") and "--version" stand alone. Any other
// argument that starts with "-" is taken for an option, and refused, until
// "--", which ends the options: a key or a value that starts with "-" goes
// after it. A databank name must be full, a drive letter, ":" and "\" (or
// "/") first, as in "C:\Cluster\STATUS": the store reads a name without a
// drive in the program's own folder, which for the installed tool is
// /usr/bin.
#ifndef ZEL_DATABANK_BANK_TOOL_ARGUMENTS_H_
#define ZEL_DATABANK_BANK_TOOL_ARGUMENTS_H_

#include <string>
#include <vector>

namespace zel {

struct BankToolCall {
  enum class Kind { kHelp, kVersion, kCommand };
  Kind kind = Kind::kCommand;
  std::string command;                // "query", "set", "remove", "list" or "locks"
  std::vector<std::string> operands;  // what follows the command, options and "--" taken out
};

// Reads `args` (without the program name) into `*call`. Returns why they are
// wrong usage, as a sentence for the user; "" when they are right.
std::string ParseBankToolArguments(const std::vector<std::string>& args, BankToolCall* call);

}  // namespace zel

#endif  // ZEL_DATABANK_BANK_TOOL_ARGUMENTS_H_
