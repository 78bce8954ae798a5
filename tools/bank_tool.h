// zel-bank: the databank store on the command line, for administrators,
// scripts and tests.
//
//   zel-bank query NAME KEY          prints the value and a newline
//   zel-bank set NAME KEY VALUE      stores the value, then checks it is there
//   zel-bank remove NAME KEY         removes the key, then checks it is gone
//   zel-bank list NAME               every entry, one key=value a line
//   zel-bank locks                   the swap files in the temporary folder
//   zel-bank --version | --help
//
// NAME is a databank's full name ("C:\FileLoc"). The commands are a table
// (bank_commands.cc) from which the usage text comes, and the number and
// checks of each command's arguments (bank_arguments.h): nothing is read or
// written before they pass.
//
// Exit status: 0 when the command did what it says (a query of an absent
// entry, in a databank that was read or is not there, prints an empty line);
// 1 when the databank cannot be read, or does not hold the requested state
// after a write (the reason on standard error); 2 for wrong usage (the
// message and the usage on standard error), for an argument holding a
// character that the ANSI code page cannot represent, and for a NAME that
// names a device such as NUL or COM1 (nothing is read or written).
#ifndef ZEL_TOOLS_BANK_TOOL_H_
#define ZEL_TOOLS_BANK_TOOL_H_

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/bank_command.h"

namespace zel {

// Runs the tool on its arguments (in the ANSI code page, without the program
// name) and returns the exit status. Output goes to the platform's console.
int RunBankTool(Platform& platform, const std::vector<std::string>& args);

// The usage text of `commands`: a line for each, with its arguments and help,
// then the options and what every command shares.
std::string BankUsage(const std::vector<BankCommand>& commands);

}  // namespace zel

#endif  // ZEL_TOOLS_BANK_TOOL_H_
