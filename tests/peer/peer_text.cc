/*
 * Trims spaces and upper-cases Windows-1252 letters byte by byte; SameIgnoringCase upper-cases
 * both strings and compares them.
 */
#include "tests/peer/peer_text.h"

namespace literal_peer {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // An empty or all-space text has no non-space character, so it trims to "".
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

namespace {

unsigned char UpperLetter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // à..þ, except the division sign ÷.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A:  // š
      return 0x8A;
    case 0x9C:  // œ
      return 0x8C;
    case 0x9E:  // ž
      return 0x8E;
    case 0xFF:  // ÿ
      return 0x9F;
    default:
      return c;
  }
}

}  // namespace

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  // Each byte is cast to unsigned char, so the checks in UpperLetter see bytes above 127 as 128 to
  // 255 rather than as negative values.
  for (char& c : upper) c = static_cast<char>(UpperLetter(static_cast<unsigned char>(c)));
  return upper;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return UpperCase(a) == UpperCase(b);
}

}  // namespace literal_peer
