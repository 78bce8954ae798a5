// zel-bank: the databank store on the command line, for administrators,
// scripts and tests.
//
//   zel-bank query NAME KEY          prints the value and a newline
//   zel-bank set NAME KEY VALUE
//   zel-bank remove NAME KEY
//   zel-bank --help
//
// NAME is a databank name as the store takes it ("C:\FileLoc", or a name
// relative to the program's folder). Wrong usage gets a message on standard
// error and exit status 2; otherwise the store's rules hold: a value that
// cannot be read prints as an empty line, and nothing is reported about a
// write.
#ifndef ZEL_DATABANK_BANK_TOOL_H_
#define ZEL_DATABANK_BANK_TOOL_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zel {

inline constexpr int kBankToolUsageError = 2;

// Runs the tool on its arguments (in the ANSI code page, without the program
// name) and returns the exit status. Output goes to the platform's console.
int RunBankTool(Platform& platform, const std::vector<std::string>& args);

}  // namespace zel

#endif  // ZEL_DATABANK_BANK_TOOL_H_
