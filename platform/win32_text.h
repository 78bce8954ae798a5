// Text at the edge of the Win32 API.
//
// The relay keeps text as 8-bit bytes in the ANSI code page; the wide Win32
// calls take UTF-16. These helpers convert between the two with the system's
// ANSI code page (CP_ACP), and take the argument text out of the process's
// command line the way a program that reads its raw argument text sees it.
#ifndef ZEL_PLATFORM_WIN32_TEXT_H_
#define ZEL_PLATFORM_WIN32_TEXT_H_

#include <string>
#include <string_view>

namespace zel {

// ANSI bytes to UTF-16. Every byte maps to some character.
std::wstring AnsiToWide(std::string_view text);

// UTF-16 to ANSI bytes. Characters the code page cannot hold become "?"; no
// look-alike ("best fit") substitution, so no character can turn into a quote,
// slash or other character with a meaning of its own. `whole`, when given,
// tells whether every character came through.
std::string WideToAnsi(std::wstring_view text, bool* whole = nullptr);

// The argument text of a command line: what follows the program's path
// (quoted or not) and the spaces and tabs after it. Nothing is unquoted,
// decoded or trimmed at the end.
std::wstring_view ArgumentsAfterProgramPath(std::wstring_view command_line);

}  // namespace zel

#endif  // ZEL_PLATFORM_WIN32_TEXT_H_
