#include "databank/indexed_contents.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zel {
namespace {

void ExpectSameEntry(const IndexedContents& indexed, const std::string& key) {
  const FoundEntry expected = FindEntry(indexed.text(), key);
  const FoundEntry found = indexed.Find(key);
  ASSERT_EQ(found.found, expected.found) << "[" << indexed.text() << "] [" << key << "]";
  if (!found.found) return;
  ASSERT_EQ(found.line.offset, expected.line.offset)
      << "[" << indexed.text() << "] [" << key << "]";
  ASSERT_EQ(found.line.text, expected.line.text);
  ASSERT_EQ(found.line.ending, expected.line.ending);
  ASSERT_EQ(found.equals_index, expected.equals_index);
}

TEST(IndexedContentsTest, AnswersAsTheSearchOfTheContentsDoes) {
  // Random files and keys over a small alphabet (blanks, "=", line ends,
  // letters in both cases, a Windows-1252 letter in both cases), looked up
  // before and after appends and value changes like those of Set.
  const char alphabet[] = {' ', ' ', '=', '=', '\r', '\n', 'a', 'A', 'b', 'B', '\xE9', '\xC9'};
  const char value_alphabet[] = {' ', '=', 'a', 'B', '\xE9'};
  std::mt19937 random(11);
  auto text = [&](size_t max_length) {
    std::string t(random() % (max_length + 1), ' ');
    for (char& c : t) c = alphabet[random() % sizeof alphabet];
    return t;
  };
  for (int round = 0; round < 5000; ++round) {
    IndexedContents indexed(text(60));
    for (int step = 0; step < 6; ++step) {
      for (int look = 0; look < 4; ++look) ExpectSameEntry(indexed, text(4));
      const std::string key = text(4);
      const FoundEntry entry = indexed.Find(key);
      if (random() % 2 == 0 && entry.found && entry.room() > 0) {
        std::string value(random() % entry.room() + 1, ' ');
        for (char& c : value) c = value_alphabet[random() % sizeof value_alphabet];
        indexed.OverwriteValue(entry.line.offset + entry.equals_index + 1, value);
      } else {
        // Whole lines, as an append writes them, or (now and then) bytes
        // that go on a last line left without a line end.
        indexed.Append(random() % 4 == 0 ? text(6) : key + "=" + text(3) + "\r\n");
      }
    }
  }
}

// Numbered keys that differ in a few bytes anywhere are told apart, among
// enough lines to grow the table.
TEST(IndexedContentsTest, NumberedKeysAreToldApart) {
  std::string text = "aaaaaaaa-x-bbbbbbbb=1\r\nAAAAAAAA-Y-BBBBBBBB=2\r\n";
  for (int n = 0; n < 200; ++n)
    text += "key " + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
  text += "aaaaaaaa-x-bbbbbbbb=3\r\n";
  IndexedContents indexed(text);
  struct Case {
    const char* key;
    bool found;
    const char* line;
  };
  for (const Case& c : {Case{"AAAAAAAA-X-BBBBBBBB", true, "aaaaaaaa-x-bbbbbbbb=1"},
                        Case{"aaaaaaaa-y-bbbbbbbb", true, "AAAAAAAA-Y-BBBBBBBB=2"},
                        Case{"aaaaaaaa-z-bbbbbbbb", false, ""}, Case{"key 0", true, "key 0=0"},
                        Case{"KEY 199", true, "key 199=199"}, Case{"key 200", false, ""}}) {
    SCOPED_TRACE(c.key);
    ExpectSameEntry(indexed, c.key);
    const FoundEntry entry = indexed.Find(c.key);
    EXPECT_EQ(entry.found, c.found);
    if (entry.found) {
      EXPECT_EQ(entry.line.text, c.line);
    }
  }
}

}  // namespace
}  // namespace zel
