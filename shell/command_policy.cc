/*
 * Decides whether a command text may be forwarded: the setting is split into listed words, and the
 * text's first word, found after percent decoding in UTF-8 and converted back to ANSI, must match
 * one of them, letter case ignored.
 */
#include "shell/command_policy.h"

#include "common/text.h"
#include "platform/posix_codepage.h"
#include "shell/url_decoding.h"

namespace zel {

std::vector<std::string> AllowedCommands(std::string_view setting) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < setting.size()) {
    const size_t end = setting.find_first_of(", ", start);
    const size_t stop = end == std::string_view::npos ? setting.size() : end;
    if (stop > start) words.emplace_back(setting.substr(start, stop - start));
    // Steps past the separator; runs of separators give empty pieces, which are dropped, so " , ,"
    // lists nothing.
    start = stop + 1;
  }
  return words;
}

std::string CommandWord(std::string_view text, bool* whole) {
  // In UTF-8, the space that ends the word is found among the decoded bytes
  // whatever they are.
  const std::string decoded = PercentDecoded(Utf8FromAnsi(text));
  const size_t begin = decoded.find_first_not_of(' ');
  if (begin == std::string::npos) {
    *whole = true;
    return "";
  }
  const size_t end = decoded.find(' ', begin);
  const std::string word =
      decoded.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  return AnsiFromUtf8(word, whole);
}

bool CommandAllowed(const std::vector<std::string>& allowed, std::string_view text,
                    std::string* word) {
  bool whole = true;
  *word = CommandWord(text, &whole);
  // The word is filled in even when no list is set.
  if (allowed.empty()) return true;
  if (!whole) return false;
  for (const std::string& listed : allowed) {
    if (EqualsIgnoreCase(listed, *word)) return true;
  }
  return false;
}

}  // namespace zel
