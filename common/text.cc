/*
 * Trims spaces, folds Windows-1252 letter case one byte at a time, and hashes text without regard
 * to case. Upper and lower case move the ASCII and Latin-1 letter ranges by 32 and handle four
 * further letters in a switch. EqualsIgnoreCase and HashIgnoringCase both go through AnsiUpper, so
 * texts the one calls equal share a hash under the other.
 */
#include "common/text.h"

#include <array>

namespace zel {

std::string_view TrimView(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  // A text of spaces only, or an empty one, has no non-space and gives an empty view; otherwise
  // end - begin + 1 counts the bytes kept.
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

char AnsiUpper(char c) {
  // Unsigned, so bytes above 127 compare as 0x80..0xFF rather than as negative values.
  auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  // Latin-1 letters: à..þ map to À..Þ, except ÷ (0xF7).
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
  // These letters have upper cases outside the offset of 32; every other byte, 0xDF among them,
  // comes back unchanged.
  switch (b) {
    case 0x9A:
      return static_cast<char>(0x8A);  // š -> Š
    case 0x9C:
      return static_cast<char>(0x8C);  // œ -> Œ
    case 0x9E:
      return static_cast<char>(0x8E);  // ž -> Ž
    case 0xFF:
      return static_cast<char>(0x9F);  // ÿ -> Ÿ
    default:
      return c;
  }
}

char AnsiLower(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  // The mirror of AnsiUpper: 0xC0..0xDE, less 0xD7, move up by 32, and the switch reverses its
  // four pairs.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
  switch (b) {
    case 0x8A:
      return static_cast<char>(0x9A);
    case 0x8C:
      return static_cast<char>(0x9C);
    case 0x8E:
      return static_cast<char>(0x9E);
    case 0x9F:
      return static_cast<char>(0xFF);
    default:
      return c;
  }
}

std::string AnsiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiUpper(c);
  return out;
}

std::string AnsiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiLower(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only upper cases are compared, as HashIgnoringCase hashes them, so keys equal here land in
    // one bucket of a hashed set.
    if (AnsiUpper(a[i]) != AnsiUpper(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

uint64_t HashIgnoringCase(std::string_view text) {
  // AnsiUpper of every byte, looked up instead of computed for each byte.
  static const std::array<unsigned char, 256> upper = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
      table[b] = static_cast<unsigned char>(AnsiUpper(static_cast<char>(b)));
    return table;
  }();
  // The FNV-1a 64-bit offset basis and prime; each upper-cased byte is XORed in before the
  // multiply.
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= upper[static_cast<unsigned char>(c)];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace zel
