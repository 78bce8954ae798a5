/*
 * Builds the argument list by passing each argument after argv[0] through AnsiFromUtf8, keeping
 * their order.
 */
#include "platform/posix_codepage.h"
#include "tools/zel_bank_args.h"

namespace zel {

std::vector<std::string> BankToolArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(AnsiFromUtf8(argv[i]));
  return args;
}

}  // namespace zel
