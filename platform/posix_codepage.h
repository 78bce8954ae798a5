// Conversion between the ANSI code page of the cluster's files
// (Windows-1252) and UTF-8, the encoding of Linux file names, arguments and
// environment, and of the bytes a URL's %XX sequences stand for. The
// conversion uses nothing of the system, so the Windows build decodes URLs
// with it too.
//
// The conversion is the one Windows makes: the five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control
// characters of the same number (U+0081...), so every byte survives a round
// trip. A character that Windows-1252 cannot hold, and a byte sequence that is
// not valid UTF-8, become '?'; `whole`, when given, tells whether the text
// came through without one.
#ifndef ZEL_PLATFORM_POSIX_CODEPAGE_H_
#define ZEL_PLATFORM_POSIX_CODEPAGE_H_

#include <string>
#include <string_view>

namespace zel {

std::string Utf8FromAnsi(std::string_view ansi);
std::string AnsiFromUtf8(std::string_view utf8, bool* whole = nullptr);

// True when `bytes` is valid UTF-8 (no stray or missing continuation bytes,
// overlong forms, surrogates or code points above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_CODEPAGE_H_
