// How the cluster's programs read one line of a databank file: a line that
// holds "=" is an entry whose key is the trimmed text before the first "="
// and whose value is the trimmed text after it; a line without "=" is never
// an entry. And which lines a rewrite of the file copies.
#ifndef ZEL_TESTS_PEER_DATABANK_LINES_H_
#define ZEL_TESTS_PEER_DATABANK_LINES_H_

#include <string>

namespace literal_peer {

// Whether `line` is an entry of `key` (both compared upper-cased, trimmed).
bool LineHoldsKey(const std::string& line, const std::string& key);

// The value of an entry line: the trimmed text after its first "=".
std::string LineValue(const std::string& line);

// Whether a rewrite that writes `key` copies `line`. It drops blank lines,
// lines whose trimmed text begins with "=", lines with "=" whose trimmed
// text ends with "=" (an empty value, or a value ending in "="), and every
// entry of `key`; every other line is copied unchanged.
bool RewriteKeeps(const std::string& line, const std::string& key);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_DATABANK_LINES_H_
