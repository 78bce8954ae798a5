#include "databank/entry_format.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"

namespace zel {

bool ReadLine(std::string_view contents, size_t* position, BankLine* line) {
  size_t start = *position;
  if (start >= contents.size()) return false;
  // The line ends at the first CR or LF. memchr finds each fast, but looked
  // for over the whole rest, one of them could be missing from the file (CR
  // only, LF only) and every line would cost the rest of the file; so they
  // are looked for window by window.
  constexpr size_t kWindow = 256;
  const char* data = contents.data();
  size_t end = start;
  for (;;) {
    const size_t window = std::min(kWindow, contents.size() - end);
    if (window == 0) break;
    const char* at = data + end;
    const void* lf = memchr(at, '\n', window);
    const size_t before_lf = lf != nullptr ? static_cast<const char*>(lf) - at : window;
    const void* cr = memchr(at, '\r', before_lf);
    if (cr != nullptr) {
      end += static_cast<const char*>(cr) - at;
      break;
    }
    end += before_lf;
    if (lf != nullptr) break;
  }
  line->offset = start;
  if (end == contents.size()) {
    line->text = contents.substr(start);
    line->ending = {};
    *position = contents.size();
    return true;
  }
  size_t ending_length =
      contents[end] == '\r' && end + 1 < contents.size() && contents[end + 1] == '\n' ? 2 : 1;
  line->text = contents.substr(start, end - start);
  line->ending = contents.substr(end, ending_length);
  *position = end + ending_length;
  return true;
}

std::vector<BankLine> SplitLines(std::string_view contents) {
  std::vector<BankLine> lines;
  size_t position = 0;
  BankLine line;
  while (ReadLine(contents, &position, &line)) lines.push_back(line);
  return lines;
}

bool LineHasKey(std::string_view line, std::string_view key) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  return EqualsIgnoreCase(TrimView(line.substr(0, equals)), key);
}

std::string_view EntryValue(std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return TrimView(line.substr(equals + 1));
}

bool KeptByRewrite(std::string_view line, std::string_view key) {
  std::string_view trimmed = TrimView(line);
  if (trimmed.empty()) return false;
  if (trimmed.front() == '=') return false;
  if (line.find('=') == std::string_view::npos) return true;
  // An entry survives unless its value is empty or it belongs to `key`. A
  // value that merely ends with "=" (base64, for one) is a value like any
  // other.
  if (EntryValue(line).empty()) return false;
  return !LineHasKey(line, key);
}

std::string KeptLines(std::string_view contents, std::string_view key) {
  std::string kept;
  kept.reserve(contents.size());
  size_t position = 0;
  BankLine line;
  while (ReadLine(contents, &position, &line)) {
    if (!KeptByRewrite(line.text, key)) continue;
    kept.append(line.text);
    kept.append(kLineEnd);
  }
  return kept;
}

EntryRefusal RefuseEntry(std::string_view key, std::string_view value) {
  if (key.find('=') != std::string_view::npos) return EntryRefusal::kKeyHasEquals;
  if (HasLineBreak(key)) return EntryRefusal::kKeyHasLineBreak;
  if (HasLineBreak(value)) return EntryRefusal::kValueHasLineBreak;
  return EntryRefusal::kNone;
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + value.size() + 3);
  line.append(key);
  line.push_back('=');
  line.append(value);
  line.append(kLineEnd);
  return line;
}

namespace {

// The entry whose line starts at `start`.
FoundEntry EntryAt(std::string_view contents, size_t start) {
  FoundEntry result;
  result.found = ReadLine(contents, &start, &result.line);
  result.equals_index = result.line.text.find('=');
  return result;
}

// FindEntry line by line: the plain form of the rule, for any key.
FoundEntry FindEntryLineByLine(std::string_view contents, std::string_view key) {
  size_t position = 0;
  BankLine line;
  while (position < contents.size()) {
    const size_t start = position;
    ReadLine(contents, &position, &line);
    if (LineHasKey(line.text, key)) return EntryAt(contents, start);
  }
  return FoundEntry();
}

}  // namespace

FoundEntry FindEntry(std::string_view contents, std::string_view key) {
  // A key that no line's key can equal in the plain form (empty, holding "="
  // or a line break, or with blanks at either end) could seem to match
  // across such bytes below.
  if (key.empty() || key.front() == ' ' || key.back() == ' ' ||
      key.find_first_of("=\r\n") != std::string_view::npos) {
    return FindEntryLineByLine(contents, key);
  }
  // Every entry's line has an "=", and the key is what stands before the
  // first one, blanks aside. So the search goes from "=" to "=" (memchr),
  // and looks back from each for the key, blanks only before it back to the
  // start of its line. An "=" that is not the first of its line has more
  // than blanks and the key before it. The first "=" that passes is the
  // first entry of the key.
  const char* data = contents.data();
  const size_t size = contents.size();
  const char last = AnsiUpper(key.back());
  for (size_t from = 0; from < size;) {
    const void* hit = memchr(data + from, '=', size - from);
    if (hit == nullptr) break;
    const size_t equals = static_cast<const char*>(hit) - data;
    from = equals + 1;
    size_t end = equals;
    while (end > 0 && data[end - 1] == ' ') --end;
    if (end < key.size() || AnsiUpper(data[end - 1]) != last) continue;
    const size_t begin = end - key.size();
    if (!EqualsIgnoreCase(std::string_view(data + begin, key.size()), key)) continue;
    size_t start = begin;
    while (start > 0 && data[start - 1] == ' ') --start;
    if (start > 0 && data[start - 1] != '\r' && data[start - 1] != '\n') continue;
    return EntryAt(contents, start);
  }
  return FoundEntry();
}

}  // namespace zel
