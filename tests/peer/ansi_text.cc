/*
 * Converts Windows-1252 to UTF-8 byte by byte through CodePointOf and AppendUtf8, and UTF-8 back
 * by decoding each sequence to a code point that AnsiOf maps to one byte, searching kHighControls
 * for code points that are not their own byte.
 */
#include "tests/peer/ansi_text.h"

#include <cstdint>

namespace literal_peer {

namespace {

// The characters of the bytes 0x80 to 0x9F; the five bytes that hold no
// character stand for the control characters of the same number.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t CodePointOf(unsigned char byte) {
  // Other bytes are their own code point: 0xE9 gives U+00E9.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

char AnsiOf(uint32_t code_point) {
  // Code points 0x80 to 0x9F reach a byte only through the table search below.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == code_point) return static_cast<char>(0x80 + i);
  }
  // Anything else, four-byte code points included, becomes '?'.
  return '?';
}

// Three bytes suffice because CodePointOf never returns more than 16 bits; U+00E9 takes the second
// branch and gives 0xC3 0xA9.
void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    *out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out += static_cast<char>(0xC0 | (code_point >> 6));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code_point >> 12));
    *out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::string AnsiFromUtf8(const std::string& utf8) {
  std::string ansi;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the count of continuation bytes; -1 marks a byte that no
    // sequence starts with.
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    uint32_t code_point = extra == 0   ? lead
                          : extra == 1 ? lead & 0x1F
                          : extra == 2 ? lead & 0x0F
                                       : lead & 0x07;
    bool valid = extra >= 0 && i + extra < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    // Only the lead byte is skipped, so each stray continuation byte after it becomes its own '?'.
    if (!valid) {
      ansi += '?';
      ++i;
      continue;
    }
    ansi += AnsiOf(code_point);
    i += extra + 1;
  }
  return ansi;
}

std::string Utf8FromAnsi(const std::string& ansi) {
  std::string utf8;
  for (char c : ansi) AppendUtf8(CodePointOf(static_cast<unsigned char>(c)), &utf8);
  return utf8;
}

}  // namespace literal_peer
