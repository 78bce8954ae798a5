// The text rules of the cluster's programs: names, keys and values are 8-bit
// ANSI text (Windows-1252); trimming removes spaces (code 32) only, and keys
// and values compare without regard to letter case by upper-casing both.
#ifndef ZEL_TESTS_PEER_PEER_TEXT_H_
#define ZEL_TESTS_PEER_PEER_TEXT_H_

#include <string>

namespace literal_peer {

// `text` without its leading and trailing spaces; tabs and the rest stay.
std::string Trim(const std::string& text);

// `text` with its Windows-1252 small letters made capitals.
std::string UpperCase(const std::string& text);

// Whether `a` and `b` are equal once both are upper-cased.
bool SameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_PEER_TEXT_H_
