#include "platform/posix_codepage.h"

#include <cstdint>

namespace zel {
namespace {

// Unicode code points of the bytes 0x80..0x9F; the rest of Windows-1252 is
// Latin-1 (the byte is its code point).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

uint32_t CodePointOf(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHighControls[b - 0x80];
  return b;
}

// The Windows-1252 byte of a code point; false when it has none.
bool ByteOf(uint32_t cp, char* byte) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    *byte = static_cast<char>(cp);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) {
      *byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at `text[*i]` and moves `*i` past it. For text
// that is not valid UTF-8 it returns false and moves past the longest start
// of a valid sequence (at least one byte), as Unicode recommends for
// replacement: stray continuation bytes, sequences cut short, overlong forms,
// surrogates and code points above U+10FFFF each cost one '?'.
bool DecodeUtf8(std::string_view text, size_t* i, uint32_t* cp) {
  auto lead = static_cast<unsigned char>(text[*i]);
  int extra;
  if (lead < 0x80) {
    *cp = lead;
    ++*i;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, *cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, *cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, *cp = lead & 0x07;
  } else {
    ++*i;
    return false;
  }
  // The second byte's range rules out overlong forms, surrogates and values
  // above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  for (int k = 1; k <= extra; ++k) {
    auto c = *i + k < text.size() ? static_cast<unsigned char>(text[*i + k]) : 0;
    if (c < low || c > high) {
      *i += k;
      return false;
    }
    *cp = (*cp << 6) | (c & 0x3F);
    low = 0x80, high = 0xBF;
  }
  *i += extra + 1;
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string Utf8FromAnsi(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);  // the same bytes in both
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(CodePointOf(static_cast<unsigned char>(c)), &out);
  return out;
}

std::string AnsiFromUtf8(std::string_view utf8, bool* whole) {
  if (whole != nullptr) *whole = true;
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    char byte;
    if (DecodeUtf8(utf8, &i, &cp) && ByteOf(cp, &byte)) {
      out.push_back(byte);
    } else {
      out.push_back('?');
      if (whole != nullptr) *whole = false;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  uint32_t cp;
  while (i < bytes.size()) {
    if (!DecodeUtf8(bytes, &i, &cp)) return false;
  }
  return true;
}

}  // namespace zel
