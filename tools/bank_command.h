// One command of zel-bank: its name, the arguments it takes, its line in the
// usage text and the function that carries it out. The commands are a table
// (bank_commands.cc); the usage text, the count of arguments and their checks
// all come from it (bank_tool.h).
#ifndef ZEL_TOOLS_BANK_COMMAND_H_
#define ZEL_TOOLS_BANK_COMMAND_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zel {

// Exit statuses besides 0: the command could not do what it says; wrong
// usage, or an argument refused before anything was read or written.
inline constexpr int kBankToolFailed = 1;
inline constexpr int kBankToolUsageError = 2;

// What an argument is, which gives its name in the usage text and the
// checks it passes before the command runs (bank_arguments.h).
enum class BankArgument {
  kName,   // NAME: a databank's full name, never a device
  kKey,    // KEY: not empty, no "=" or line break
  kValue,  // VALUE: no line break
};

// Carries out a command on its arguments, which have passed their checks, and
// returns the exit status; output goes to the platform's console.
using BankHandler = int (*)(Platform& platform, const std::vector<std::string>& arguments);

struct BankCommand {
  const char* name;
  std::vector<BankArgument> arguments;
  // What the command does, for the usage text: "\n" starts a line of its own,
  // set under the first.
  const char* help;
  BankHandler handler;
};

// Every command, in the order of the usage text.
const std::vector<BankCommand>& BankCommands();

// Says "zel-bank: `message`" on standard error; returns kBankToolFailed.
int ReportFailure(Platform& platform, const std::string& message);

}  // namespace zel

#endif  // ZEL_TOOLS_BANK_COMMAND_H_
