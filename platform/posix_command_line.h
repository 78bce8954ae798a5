// Windows command lines taken apart the way Windows takes them apart, so that
// a program registered as "C:\Program Files\ZELC.EXE -x" can be started on
// Linux.
//
// The program: a quoted program path runs to the closing quote. An unquoted
// one is searched for as Windows' process start does: each text up to a space
// or tab is tried in turn, the whole line last ("C:\Program", "C:\Program
// Files\ZELC.EXE", ...). A candidate without an extension gets ".exe"; a name
// that ends in "." gets none, and the dot is dropped.
//
// The arguments follow the C runtime's rules: spaces and tabs separate
// outside quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part; 2n+1 backslashes before a quote give n
// backslashes and a literal quote; other backslashes are literal; inside a
// quoted part, "" is a literal quote.
#ifndef ZEL_PLATFORM_POSIX_COMMAND_LINE_H_
#define ZEL_PLATFORM_POSIX_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct ProgramCandidate {
  std::string program;    // Windows path of the program file
  std::string arguments;  // the command line's text after it
};

// The programs Windows would try for `command_line`, in order.
std::vector<ProgramCandidate> ProgramCandidates(std::string_view command_line);

// The argument list of an argument text.
std::vector<std::string> SplitArguments(std::string_view arguments);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_COMMAND_LINE_H_
