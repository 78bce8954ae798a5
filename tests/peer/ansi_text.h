// Windows-1252, the ANSI code page of the cluster's files, and UTF-8, the
// text of Linux names, arguments and consoles: the conversions that Wine
// makes between them for a Windows program.
#ifndef ZEL_TESTS_PEER_ANSI_TEXT_H_
#define ZEL_TESTS_PEER_ANSI_TEXT_H_

#include <string>

namespace literal_peer {

// UTF-8 text as Windows-1252; a character the code page cannot hold, and a
// byte that is not UTF-8, becomes "?".
std::string AnsiFromUtf8(const std::string& utf8);

// Windows-1252 text as UTF-8.
std::string Utf8FromAnsi(const std::string& ansi);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_ANSI_TEXT_H_
