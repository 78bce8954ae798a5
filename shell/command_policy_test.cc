/*
 * Checks how the setting is split, how the first word is found with percent sequences decoded, and
 * the allow decision with and without a list.
 */
#include "shell/command_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

using Words = std::vector<std::string>;

TEST(CommandPolicyTest, TheSettingListsWordsSeparatedByCommasOrSpaces) {
  EXPECT_EQ(AllowedCommands("open, print"), (Words{"open", "print"}));
  EXPECT_EQ(AllowedCommands("open,print show"), (Words{"open", "print", "show"}));
  EXPECT_EQ(AllowedCommands("  open ,, print ,"), (Words{"open", "print"}));
  EXPECT_EQ(AllowedCommands(""), Words{});
  EXPECT_EQ(AllowedCommands(" , ,"), Words{});
}

TEST(CommandPolicyTest, TheFirstWordIsFoundWithPercentSequencesDecoded) {
  struct Case {
    std::string text;
    std::string word;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"open%20x", "open", true},
      {"%6Fpen%20x", "open", true},
      {"open x", "open", true},
      {"  open x", "open", true},
      {"%20open", "open", true},
      {"opener", "opener", true},
      {"open;delete%20all", "open;delete", true},
      {"open\tx", "open\tx", true},  // only a space ends the word
      {"%C3%A9crire%20x",
       "\xE9"
       "crire",
       true},
      {"\xE9"
       "crire%20x",
       "\xE9"
       "crire",
       true},
      {"", "", true},
      {"%FF%20x", "?", false},
      {"%E4%B8%AD", "?", false},
  };
  for (const Case& c : cases) {
    // Starts opposite to the expected value, so a CommandWord that never sets whole fails.
    bool whole = !c.whole;
    EXPECT_EQ(CommandWord(c.text, &whole), c.word) << c.text;
    EXPECT_EQ(whole, c.whole) << c.text;
  }
}

TEST(CommandPolicyTest, OnlyListedFirstWordsPassAndNoListPassesAll) {
  const Words allowed = AllowedCommands("open, print");
  struct Case {
    std::string text;
    bool allowed;
  };
  // With "open, print" listed, a tab after the word (%09) keeps it "open\tx", and the empty text
  // matches no listed word.
  const std::vector<Case> cases = {
      {"open%20x", true},     {"PRINT%20x", true},     {"%6Fpen%20x", true},
      {"print", true},        {"delete%20all", false}, {"opener", false},
      {"open;delete", false}, {"open%09x", false},     {"", false},
      {"%FF%20open", false},
  };
  for (const Case& c : cases) {
    std::string word;
    EXPECT_EQ(CommandAllowed(allowed, c.text, &word), c.allowed) << c.text;
    // An empty list passes every case, even the empty text and bytes that are no UTF-8.
    EXPECT_TRUE(CommandAllowed({}, c.text, &word)) << c.text;
  }
  std::string word;
  // %E9 decodes to a lone byte that is no UTF-8, so the word is not whole and fails even though
  // the listed word has the same Windows-1252 bytes.
  EXPECT_FALSE(CommandAllowed(AllowedCommands("\xE9"
                                              "crire"),
                              "%E9crire", &word));  // no UTF-8
  // %C3%A9 is é in UTF-8, converted to its Windows-1252 byte, so the word matches the listed
  // uppercase word with case ignored.
  EXPECT_TRUE(CommandAllowed(AllowedCommands("\xC9"
                                             "CRIRE"),
                             "%C3%A9crire", &word));
}

}  // namespace
}  // namespace zel
