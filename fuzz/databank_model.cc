/*
 * Implements the model's rules by parsing the whole file again on every call. Lines splits the
 * bytes into texts with their offsets and endings; KeyOf and ValueOf read an entry; FirstEntry
 * finds a key's first entry by comparing letters through Upper. Set keeps the old bytes when it
 * can (nothing, an append or an overwrite in place) and otherwise builds the file anew with CR LF
 * endings. Query calls Set with an empty value when the entry it finds is empty, so a Query can
 * change the file.
 */
#include "fuzz/databank_model.h"

#include <vector>

namespace zel {
namespace {

// Windows-1252 upper case, from the code page's own letter pairs.
unsigned char Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A:  // s caron
      return 0x8A;
    case 0x9C:  // oe
      return 0x8C;
    case 0x9E:  // z caron
      return 0x8E;
    case 0xFF:  // y diaeresis
      return 0x9F;
    default:
      return c;
  }
}

// Compares byte by byte after Upper, so only texts of equal length can match; nothing is trimmed
// here, so callers pass trimmed texts.
bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Trim(const std::string& text) { return ModelTrim(text); }

struct Line {
  std::string text;
  size_t start = 0;    // byte offset
  std::string ending;  // "\r\n", "\n", "\r" or ""
};

// Empty contents give no lines, and a final line end does not start an empty last line: "a\n" is
// one line, "a\n\n" is two, the second empty.
std::vector<Line> Lines(const std::string& contents) {
  std::vector<Line> lines;
  size_t i = 0;
  while (i < contents.size()) {
    Line line;
    line.start = i;
    size_t end = i;
    while (end < contents.size() && contents[end] != '\r' && contents[end] != '\n') ++end;
    line.text = contents.substr(i, end - i);
    if (end < contents.size()) {
      size_t after = end + 1;
      // Only a CR takes the LF after it into its ending; "\n\r" is two line ends.
      if (contents[end] == '\r' && after < contents.size() && contents[after] == '\n') ++after;
      line.ending = contents.substr(end, after - end);
      end = after;
    }
    lines.push_back(line);
    i = end;
  }
  return lines;
}

// The key of an entry line; nothing for other lines.
std::optional<std::string> KeyOf(const std::string& line) {
  // The first "=" splits the line, so a value may hold "=": "x=y=z" has key "x" and value "y=z".
  size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  std::string key = Trim(line.substr(0, equals));
  if (key.empty()) return std::nullopt;
  return key;
}

std::string ValueOf(const std::string& line) { return Trim(line.substr(line.find('=') + 1)); }

// The index of the key's first entry, or -1.
int FirstEntry(const std::vector<Line>& lines, const std::string& key) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string> line_key = KeyOf(lines[i].text);
    if (line_key && SameLetters(*line_key, key)) return static_cast<int>(i);
  }
  return -1;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// Only the space character is trimmed; " \ta " becomes "\ta".
std::string ModelTrim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// " key " and "KEY" both fold to "KEY".
std::string ModelFold(const std::string& text) {
  std::string folded = ModelTrim(text);
  for (char& c : folded) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return folded;
}

void DatabankModel::Set(const std::string& key_in, const std::string& value_in) {
  // Trimming comes before the checks, so a key of spaces is empty and refused, and a value "x \n"
  // still ends in a line break and is refused.
  const std::string key = Trim(key_in);
  const std::string value = Trim(value_in);
  if (key.empty() || key.find('=') != std::string::npos || HasLineBreak(key) ||
      HasLineBreak(value)) {
    return;
  }
  const std::vector<Line> lines = file_ ? Lines(*file_) : std::vector<Line>();
  const int found = FirstEntry(lines, key);
  if (!value.empty()) {
    if (!file_) {
      file_ = key + "=" + value + "\r\n";
      return;
    }
    if (found < 0) {
      // A last line without an ending gets CR LF first: "a=1" with Set("b", "2") becomes
      // "a=1\r\nb=2\r\n".
      if (!file_->empty() && file_->back() != '\n' && file_->back() != '\r') *file_ += "\r\n";
      *file_ += key + "=" + value + "\r\n";
      return;
    }
    const Line& entry = lines[found];
    if (SameLetters(ValueOf(entry.text), value)) return;
    // Room counts every byte after the first "=", spaces included: for "k= old  " it is 6, so
    // Set("k", "new") gives "k=new   " and the line keeps its length.
    const size_t room = entry.text.size() - entry.text.find('=') - 1;
    if (value.size() <= room) {
      std::string padded = value + std::string(room - value.size(), ' ');
      file_->replace(entry.start + entry.text.find('=') + 1, room, padded);
      return;
    }
  }
  // Reached for an empty value or a value too long for its entry; with an empty value a missing
  // file has nothing to remove.
  if (!file_) return;
  std::string rewritten;
  for (const Line& line : lines) {
    const std::string trimmed = Trim(line.text);
    if (trimmed.empty() || trimmed[0] == '=') continue;
    std::optional<std::string> line_key = KeyOf(line.text);
    // Drops every entry of this key, not only the first, and empty entries of any key; each kept
    // line loses its own ending. Removing "k" from "a=\r\nk=1\nK=2\nz" leaves "z\r\n".
    if (line_key && (ValueOf(line.text).empty() || SameLetters(*line_key, key))) continue;
    rewritten += line.text + "\r\n";
  }
  if (!value.empty()) rewritten += key + "=" + value + "\r\n";
  file_ = rewritten;
}

std::string DatabankModel::Query(const std::string& key_in) {
  const std::string key = Trim(key_in);
  if (key.empty() || !file_) return "";
  const std::vector<Line> lines = Lines(*file_);
  const int found = FirstEntry(lines, key);
  if (found < 0) return "";
  const std::string value = ValueOf(lines[found].text);
  // The removal rewrites the whole file: after Query("k") on "k=\n\nb=1" the file is "b=1\r\n",
  // the blank line gone as well.
  if (value.empty()) Set(key, "");
  return value;
}

}  // namespace zel
