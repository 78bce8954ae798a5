// zel-bank's command line, checked in one place before anything is read or
// written: the options, the command and the number of its arguments, and
// names, keys and values that the store would refuse, or would take in a way
// nobody means. What each command takes comes from its table entry
// (bank_command.h).
//
// The options "--help" (or "-h") and "--version" stand alone. Any other
// argument that starts with "-" is taken for an option, and refused, until
// "--", which ends the options: a key or a value that starts with "-" goes
// after it. A databank name must be full, a drive letter, ":" and "\" (or
// "/") first, as in "C:\Cluster\STATUS": the store reads a name without a
// drive in the program's own folder, which for the installed tool is
// /usr/bin.
#ifndef ZEL_TOOLS_BANK_ARGUMENTS_H_
#define ZEL_TOOLS_BANK_ARGUMENTS_H_

#include <string>
#include <vector>

#include "tools/bank_command.h"

namespace zel {

struct BankToolCall {
  enum class Kind { kHelp, kVersion, kCommand };
  Kind kind = Kind::kCommand;
  const BankCommand* command = nullptr;  // for kCommand: its entry in the table
  std::vector<std::string> operands;     // what follows the command, options and "--" taken out
};

// Reads `args` (without the program name) into `*call`, finding the command
// in `commands`. Returns why they are wrong usage, as a sentence for the
// user; "" when they are right.
std::string ParseBankToolArguments(const std::vector<std::string>& args,
                                   const std::vector<BankCommand>& commands, BankToolCall* call);

// Why an operand that is right usage is still refused: a NAME that reaches a
// device (NUL, COM1, ...), which is no databank file on either platform (the
// store would refuse it with only a line in the I/O log). "" when none is.
std::string RefusedOperand(const BankCommand& command, const std::vector<std::string>& operands);

// How an argument of this kind is named in the usage text: "NAME", "KEY"...
const char* ArgumentName(BankArgument argument);

}  // namespace zel

#endif  // ZEL_TOOLS_BANK_ARGUMENTS_H_
