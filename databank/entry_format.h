// The layout of a databank file: lines of key=value text.
//
// A databank file is nothing but lines of 8-bit text. A line that holds "="
// after a non-blank key is an entry: the key is the trimmed text before the
// first "=", the value the trimmed text after it. Keys match without regard to
// letter case. Lines without "=" are foreign lines, kept by every rewrite.
//
// The store writes CR LF after every line. When it reads, it also accepts a
// lone LF or CR as a line end (files edited by hand on Linux), and it keeps
// the real byte offset of every line, so an in-place write never lands beside
// the line it meant.
#ifndef ZEL_DATABANK_ENTRY_FORMAT_H_
#define ZEL_DATABANK_ENTRY_FORMAT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

inline constexpr std::string_view kLineEnd = "\r\n";

// One line of a databank file as read.
struct BankLine {
  std::string_view text;    // without its line end
  size_t offset = 0;        // byte offset of its first byte, counted from 0
  std::string_view ending;  // "\r\n", "\n", "\r", or "" for a last line without one
};

// Reads the line that starts at `*position` and moves `*position` past its
// line end; false at the end of the contents.
bool ReadLine(std::string_view contents, size_t* position, BankLine* line);

// Splits a file's contents into lines. A line end is CR LF, LF or CR; a last
// line without a line end is a line too. Empty contents hold no lines.
std::vector<BankLine> SplitLines(std::string_view contents);

// True when `line` is an entry whose key equals `key` (already trimmed)
// without regard to letter case. A line without "=" never matches.
bool LineHasKey(std::string_view line, std::string_view key);

// The value of an entry line: the trimmed text after its first "=".
std::string_view EntryValue(std::string_view line);

// Whether a rewrite that writes `key` keeps `line`: blank lines, lines whose
// trimmed text begins with "=", entries with an empty value and the entries of
// `key` are dropped; every other line is kept unchanged.
bool KeptByRewrite(std::string_view line, std::string_view key);

// The lines a rewrite for `key` keeps, in their order, each with CR LF.
std::string KeptLines(std::string_view contents, std::string_view key);

// The line the store writes for an entry: key "=" value CR LF.
std::string EntryLine(std::string_view key, std::string_view value);

// Why a key and value cannot be written as an entry, the first that applies:
// "=" in a key would make another key, a line break in either would split the
// line and forge or damage entries. Each caller words its own message.
enum class EntryRefusal { kNone, kKeyHasEquals, kKeyHasLineBreak, kValueHasLineBreak };
EntryRefusal RefuseEntry(std::string_view key, std::string_view value);

// The first entry of a key in a file's contents.
struct FoundEntry {
  bool found = false;
  BankLine line;            // the entry's line
  size_t equals_index = 0;  // index of its first "=" within the line
  size_t room() const { return line.text.size() - equals_index - 1; }
};
FoundEntry FindEntry(std::string_view contents, std::string_view key);

}  // namespace zel

#endif  // ZEL_DATABANK_ENTRY_FORMAT_H_
