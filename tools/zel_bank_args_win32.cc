#include "tools/zel_bank_args.h"

namespace zel {

// The C runtime has already converted the command line to the ANSI code page.
std::vector<std::string> BankToolArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  return args;
}

}  // namespace zel
