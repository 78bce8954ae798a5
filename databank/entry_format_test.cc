#include "databank/entry_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zel {
namespace {

struct ReadCase {
  const char* line;
  const char* key;
  bool matches;
  const char* value;  // when it matches
};

TEST(EntryFormatTest, ReadsTheEntryOfAKeyFromALine) {
  const ReadCase cases[] = {
      {"a=b=c", "a", true, "b=c"},
      {"  Key = Value  ", "KEY", true, "Value"},
      {"key=Value", "Key", true, "Value"},
      {"k=old      ", "k", true, "old"},
      {"k=", "k", true, ""},
      {"k=   ", "k", true, ""},
      {"a=b=", "a", true, "b="},
      {"\xE9t\xE9=1", "\xC9T\xC9", true, "1"},  // é matches É (Windows-1252)
      {"=value", "value", false, ""},
      {"no equals here", "no equals here", false, ""},
      {"\tk=v", "k", false, ""},  // tabs are not trimmed
      {"ab=1", "a", false, ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LineHasKey(c.line, c.key), c.matches);
    if (c.matches) {
      EXPECT_EQ(EntryValue(c.line), c.value);
    }
  }
}

TEST(EntryFormatTest, RewriteKeepsForeignLinesAndDropsEmptyAndWrittenEntries) {
  struct Case {
    const char* line;
    bool kept;
  };
  const Case cases[] = {
      {"", false},
      {"    ", false},
      {"=x", false},
      {"  =x", false},
      {"a foreign line", true},
      {"  indented foreign  ", true},
      {"a=", false},
      {"a=   ", false},
      {"a=b=", true},  // a value ending in "=" survives
      {"data=QUJD==", true},
      {"K = 1", false},  // the key being written
      {"k=2", false},
      {"k2=1", true},
      {"x=1   ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(KeptByRewrite(c.line, "k"), c.kept);
  }
}

TEST(EntryFormatTest, LinesCarryTheirRealByteOffsets) {
  std::vector<BankLine> lines = SplitLines("a=1\r\nb=2\nc=3\rd=4");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].offset, 0u);
  EXPECT_EQ(lines[0].ending, "\r\n");
  EXPECT_EQ(lines[1].offset, 5u);
  EXPECT_EQ(lines[1].ending, "\n");
  EXPECT_EQ(lines[2].offset, 9u);
  EXPECT_EQ(lines[2].ending, "\r");
  EXPECT_EQ(lines[3].offset, 13u);
  EXPECT_EQ(lines[3].text, "d=4");
  EXPECT_EQ(lines[3].ending, "");
  EXPECT_TRUE(SplitLines("").empty());
  EXPECT_EQ(SplitLines("\r\n\r\n").size(), 2u);
}

TEST(EntryFormatTest, LongLinesEndAtTheirFirstLineBreakWhateverItsKind) {
  // Lines around and far past the length the line search looks at in one
  // go, with every kind of line end, and files with only one kind of it.
  const size_t lengths[] = {0, 1, 254, 255, 256, 257, 511, 512, 513, 1000};
  const char* endings[] = {"\r\n", "\r", "\n"};
  std::string contents;
  std::vector<std::pair<std::string, std::string>> expected;
  for (size_t length : lengths) {
    for (const char* ending : endings) {
      std::string text = "k" + std::to_string(expected.size()) + "=";
      text.resize(std::max(length, text.size()), 'v');
      expected.emplace_back(text, ending);
      contents += text + ending;
    }
  }
  // A CR at the end of one line and an LF at the start of the next make one
  // CR LF, so the "\r" lines are followed by something else than "\n".
  std::vector<BankLine> lines = SplitLines(contents);
  ASSERT_EQ(lines.size(), expected.size());
  size_t offset = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i].first) << i;
    EXPECT_EQ(lines[i].ending, expected[i].second) << i;
    EXPECT_EQ(lines[i].offset, offset) << i;
    offset += expected[i].first.size() + expected[i].second.size();
  }
  for (const char* ending : endings) {
    const std::string line(700, 'x');
    const std::string file = line + ending + line + ending + line;
    std::vector<BankLine> same = SplitLines(file);
    ASSERT_EQ(same.size(), 3u) << ending;
    for (const BankLine& l : same) EXPECT_EQ(l.text, line);
    EXPECT_EQ(same[2].ending, "");
  }
}

TEST(EntryFormatTest, FindsTheFirstEntryWithItsPositionAndRoom) {
  FoundEntry entry = FindEntry("a=1\r\nkey=abcdef\r\n", "key");
  ASSERT_TRUE(entry.found);
  EXPECT_EQ(entry.line.offset + 1, 6u);  // 1-based line start
  EXPECT_EQ(entry.line.text.size(), 10u);
  EXPECT_EQ(entry.equals_index + 1, 4u);  // 1-based "=" position
  EXPECT_EQ(entry.room(), 6u);

  EXPECT_EQ(EntryValue(FindEntry("k=1\r\nK=2\r\n", "K").line.text), "1");
  EXPECT_EQ(FindEntry("k is here\r\nk=2\r\n", "k").line.offset, 11u);
  EXPECT_FALSE(FindEntry("", "k").found);
  EXPECT_FALSE(FindEntry("other=1\r\n", "k").found);
}

TEST(EntryFormatTest, FindEntryAgreesWithTheLineByLineRule) {
  // Random files and keys over a small alphabet (blanks, "=", line ends,
  // letters in both cases, a Windows-1252 letter in both cases): the entry
  // found is the first line whose key part, blanks aside, equals the key
  // without regard to case.
  const char alphabet[] = {' ', ' ', '=', '=', '\r', '\n', 'a', 'A', 'b', 'B', '\xE9', '\xC9'};
  std::mt19937 random(7);
  auto text = [&](size_t max_length) {
    std::string t(random() % (max_length + 1), ' ');
    for (char& c : t) c = alphabet[random() % sizeof alphabet];
    return t;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string contents = text(40);
    const std::string key = text(4);
    FoundEntry expected;
    for (const BankLine& line : SplitLines(contents)) {
      if (LineHasKey(line.text, key)) {
        expected.found = true;
        expected.line = line;
        break;
      }
    }
    const FoundEntry found = FindEntry(contents, key);
    ASSERT_EQ(found.found, expected.found) << "[" << contents << "] [" << key << "]";
    if (!found.found) continue;
    ASSERT_EQ(found.line.offset, expected.line.offset) << "[" << contents << "] [" << key << "]";
    ASSERT_EQ(found.line.text, expected.line.text);
    ASSERT_EQ(found.line.ending, expected.line.ending);
    ASSERT_EQ(found.equals_index, expected.line.text.find('='));
  }
}

TEST(EntryFormatTest, RefusesKeysWithEqualsAndLineBreaksInKeysOrValues) {
  struct Case {
    const char* key;
    const char* value;
    EntryRefusal refusal;
  };
  const Case cases[] = {
      {"key", "value", EntryRefusal::kNone},
      {"key", "a=b", EntryRefusal::kNone},  // "=" is fine in a value
      {"key", "", EntryRefusal::kNone},
      {"k\tey", "v\talue", EntryRefusal::kNone},
      {"a=b", "value", EntryRefusal::kKeyHasEquals},
      {"=", "", EntryRefusal::kKeyHasEquals},
      {"a\rb", "value", EntryRefusal::kKeyHasLineBreak},
      {"a\nb", "value", EntryRefusal::kKeyHasLineBreak},
      {"key", "a\r\nb", EntryRefusal::kValueHasLineBreak},
      {"key", "\n", EntryRefusal::kValueHasLineBreak},
      {"a=\nb", "c\nd", EntryRefusal::kKeyHasEquals},  // the first reason that applies
      {"a\nb", "c\nd", EntryRefusal::kKeyHasLineBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.value);
    EXPECT_EQ(RefuseEntry(c.key, c.value), c.refusal);
  }
}

TEST(EntryFormatTest, KeptLinesAreWrittenUnchangedWithCrLf) {
  EXPECT_EQ(KeptLines("foreign\n\r\nk=1\r\nx=1   \r\n=y\r\nz=\r\nb=a=\r\nK=3", "k"),
            "foreign\r\nx=1   \r\nb=a=\r\n");
  EXPECT_EQ(EntryLine("ZELC PO Input", "C:\\PO.in"), "ZELC PO Input=C:\\PO.in\r\n");
}

}  // namespace
}  // namespace zel
