#include "platform/posix_codepage.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

struct BothWays {
  const char* ansi;
  const char* utf8;
};

TEST(CodepageTest, ConvertsBothWays) {
  const BothWays cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"caf\xE9 \xC9T\xC9", "caf\xC3\xA9 \xC3\x89T\xC3\x89"},                // é É
      {"\x80", "\xE2\x82\xAC"},                                              // €
      {"\x8A\x9A\x9F\xFF", "\xC5\xA0\xC5\xA1\xC5\xB8\xC3\xBF"},              // Š š Ÿ ÿ
      {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},                            // “q”
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes
      {"\xA0\xBF", "\xC2\xA0\xC2\xBF"},
      {"", ""},
  };
  for (const BothWays& c : cases) {
    EXPECT_EQ(Utf8FromAnsi(c.ansi), c.utf8) << c.utf8;
    EXPECT_EQ(AnsiFromUtf8(c.utf8), c.ansi) << c.utf8;
  }
}

TEST(CodepageTest, EveryByteSurvivesARoundTrip) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(one)), one) << b;
  }
}

TEST(CodepageTest, WhatTheCodePageCannotHoldBecomesQuestionMarks) {
  const BothWays cases[] = {
      {"a?b",
       "a\xE4\xB8\xAD"
       "b"},                         // a CJK character
      {"?", "\xF0\x9F\x98\x80"},     // outside the BMP
      {"?", "\xC2\x80"},             // U+0080: not in Windows-1252
      {"?x", "\xFFx"},               // not UTF-8 at all
      {"?", "\xC3"},                 // cut short at the end
      {"?x", "\xE2\x82x"},           // cut short before another character
      {"??", "\xC0\xAF"},            // overlong "/"
      {"???", "\xED\xA0\x80"},       // a surrogate
      {"????", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {"?\xE9", "\x80\xC3\xA9"},     // a stray continuation byte
  };
  for (const BothWays& c : cases) {
    bool whole = true;
    EXPECT_EQ(AnsiFromUtf8(c.utf8, &whole), c.ansi) << c.ansi;
    EXPECT_FALSE(whole) << c.ansi;
  }
  // A question mark of its own is no loss.
  bool whole = false;
  EXPECT_EQ(AnsiFromUtf8("why? \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", &whole), "why? \xE9t\xE9 \x80");
  EXPECT_TRUE(whole);
}

TEST(CodepageTest, IsValidUtf8AcceptsEveryCharacterAndNothingElse) {
  for (const char* valid : {"", "plain", "caf\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                            "\xC2\x80", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(valid)) << valid;
  }
  for (const char* invalid : {"\xFFx", "\xC3", "\xE2\x82x", "\xC0\xAF", "\xED\xA0\x80",
                              "\xF4\x90\x80\x80", "\x80\xC3\xA9", "caf\xE9"}) {
    EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace zel
