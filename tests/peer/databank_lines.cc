/*
 * Reads a databank line as a key and value split at its first "=", compares keys through Trim and
 * SameIgnoringCase, and decides which lines a rewrite keeps.
 */
#include "tests/peer/databank_lines.h"

#include "tests/peer/peer_text.h"

namespace literal_peer {

bool LineHoldsKey(const std::string& line, const std::string& key) {
  size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  return SameIgnoringCase(Trim(line.substr(0, equals)), Trim(key));
}

std::string LineValue(const std::string& line) {
  size_t equals = line.find('=');
  if (equals == std::string::npos) return "";
  return Trim(line.substr(equals + 1));
}

bool RewriteKeeps(const std::string& line, const std::string& key) {
  std::string trimmed = Trim(line);
  if (trimmed.empty()) return false;
  if (trimmed.front() == '=') return false;
  bool has_equals = line.find('=') != std::string::npos;
  // "k = " and "a=b=" are dropped here, while "note" is kept.
  if (has_equals && trimmed.back() == '=') return false;
  if (LineHoldsKey(line, key)) return false;
  return true;
}

}  // namespace literal_peer
