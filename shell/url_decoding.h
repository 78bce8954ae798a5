// The %XX sequences that browsers put into every link they hand on: a page's
// "zel:open x" reaches the relay as "zel:open%20x", and a link with a
// literal space is no valid URL to them at all.
//
// The relay forwards the text as it came, unless "Kesta decodes URLs" in
// "C:\FileLoc" is "Yes" (letter case ignored): then it forwards the decoded
// text. Decoding reads each "%" followed by two hexadecimal digits (either
// case) as one byte, reads the bytes of the text as UTF-8, the encoding of
// URLs, and converts them to Windows-1252, the code page of ZELC's input. A
// "%" without two digits after it stays as it is; characters that the text
// holds as they are stay what they are.
#ifndef ZEL_SHELL_URL_DECODING_H_
#define ZEL_SHELL_URL_DECODING_H_

#include <string>
#include <string_view>

namespace zel {

inline constexpr char kDecodeUrlsKey[] = "Kesta decodes URLs";

// Whether a value of "Kesta decodes URLs" turns decoding on.
bool DecodingOn(std::string_view setting);

// What decoding made of a text. Anything but kDecoded refuses it: the text
// would reach ZELC garbled (bytes that are no UTF-8, a character that
// Windows-1252 cannot hold, which would arrive as "?"), or with lines of its
// own (a line break) or cut short (NUL).
enum class UrlDecoding { kDecoded, kNotUtf8, kOutsideCodePage, kLineBreak, kNul };

// Decodes `text` (Windows-1252) into `*decoded` (Windows-1252); `*decoded` is
// left alone unless the result is kDecoded.
UrlDecoding DecodeUrlText(std::string_view text, std::string* decoded);

// `text` with every %XX sequence replaced by the byte it stands for, and
// nothing else changed: no reading as UTF-8, no check.
std::string PercentDecoded(std::string_view text);

}  // namespace zel

#endif  // ZEL_SHELL_URL_DECODING_H_
