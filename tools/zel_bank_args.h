// zel-bank's arguments in the ANSI code page of the cluster's files.
//
// Linux hands a program its arguments in UTF-8; Windows' C runtime hands them
// in the ANSI code page already. The build picks one of
// zel_bank_args_posix.cc and zel_bank_args_win32.cc.
#ifndef ZEL_TOOLS_ZEL_BANK_ARGS_H_
#define ZEL_TOOLS_ZEL_BANK_ARGS_H_

#include <string>
#include <vector>

namespace zel {

// argv[1] to argv[argc - 1], converted.
std::vector<std::string> BankToolArguments(int argc, char** argv);

}  // namespace zel

#endif  // ZEL_TOOLS_ZEL_BANK_ARGS_H_
