#include "shell/url_decoding.h"

#include <utility>

#include "common/text.h"
#include "platform/posix_codepage.h"

namespace zel {
namespace {

// The value of a hexadecimal digit; -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool DecodingOn(std::string_view setting) { return EqualsIgnoreCase(TrimView(setting), "Yes"); }

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

UrlDecoding DecodeUrlText(std::string_view text, std::string* decoded) {
  // In UTF-8 first, so that the characters the text holds as they are and
  // those its %XX sequences stand for are read alike.
  const std::string bytes = PercentDecoded(Utf8FromAnsi(text));
  if (!IsValidUtf8(bytes)) return UrlDecoding::kNotUtf8;
  bool whole = true;
  std::string ansi = AnsiFromUtf8(bytes, &whole);
  if (!whole) return UrlDecoding::kOutsideCodePage;
  if (HasLineBreak(ansi)) return UrlDecoding::kLineBreak;
  if (ansi.find('\0') != std::string::npos) return UrlDecoding::kNul;
  *decoded = std::move(ansi);
  return UrlDecoding::kDecoded;
}

}  // namespace zel
