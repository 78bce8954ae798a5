// Text helpers shared by every subsystem.
//
// All text is 8-bit in the ANSI code page (Windows-1252), one byte per
// character. Trimming removes spaces (code 32) only; letter case is folded the
// way Windows folds Windows-1252 letters, so that "é" matches "É".
#ifndef ZEL_COMMON_TEXT_H_
#define ZEL_COMMON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

// Removes leading and trailing spaces (code 32). Tabs and other characters stay.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);

// Upper case of one Windows-1252 character, and of a whole text.
char AnsiUpper(char c);
std::string AnsiUpper(std::string_view text);
char AnsiLower(char c);
std::string AnsiLower(std::string_view text);

// Equality without regard to letter case (both sides upper-cased).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// FNV-1a over the bytes of `text` in upper case (AnsiUpper): texts equal
// without regard to letter case have one hash. Owner marks carry it in their
// names, so it never changes.
uint64_t HashIgnoringCase(std::string_view text);

// True when `text` contains CR or LF.
bool HasLineBreak(std::string_view text);

}  // namespace zel

#endif  // ZEL_COMMON_TEXT_H_
