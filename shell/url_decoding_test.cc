/*
 * Checks DecodeUrlText on texts it decodes and on texts it refuses, and checks which setting
 * values DecodingOn accepts. Every call gets an output string seeded with "untouched", so an
 * unwritten result and a refusal that wrote anyway both show.
 */
#include "shell/url_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

TEST(UrlDecodingTest, DecodesPercentSequencesAsUtf8IntoTheCodePage) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // Decoding runs once: "%2520" yields "%20". In "%%41" the first "%" stays, since "%4" is not
  // followed by a second digit. "100%" and the trailing "%4" also lack two digits.
  const std::vector<Case> cases = {
      {"open%20x", "open x"},
      {"print%20report%207", "print report 7"},
      {"%6Fpen%20x", "open x"},
      {"%6fpen%2Fx", "open/x"},                   // either letter case
      {"caf%C3%A9%20%E2%82%AC", "caf\xE9 \x80"},  // é and € in UTF-8
      {"caf\xE9%20x", "caf\xE9 x"},               // a character given as it is stays
      {"100%", "100%"},                           // a "%" without two digits stays
      {"%zz%4", "%zz%4"},
      {"%%41", "%A"},
      {"%2520", "%20"},  // decoded once
      {"a+b\tc", "a+b\tc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string decoded = "untouched";
    EXPECT_EQ(DecodeUrlText(c.text, &decoded), UrlDecoding::kDecoded) << c.text;
    EXPECT_EQ(decoded, c.decoded) << c.text;
  }
}

TEST(UrlDecodingTest, RefusesWhatWouldReachZelcGarbledOrWithLinesOfItsOwn) {
  struct Case {
    std::string text;
    UrlDecoding outcome;
  };
  const std::vector<Case> cases = {
      {"caf%E9", UrlDecoding::kNotUtf8},  // Latin-1, not UTF-8
      {"%C3", UrlDecoding::kNotUtf8},     // cut short
      {"%C0%AF", UrlDecoding::kNotUtf8},  // an overlong "/"
      {"%E4%B8%AD", UrlDecoding::kOutsideCodePage},
      {"%C2%85", UrlDecoding::kOutsideCodePage},  // U+0085, a line end to some
      {"a%0D%0ADO%20evil", UrlDecoding::kLineBreak},
      {"a%0Ab", UrlDecoding::kLineBreak},
      {"a%0d", UrlDecoding::kLineBreak},
      {"a%00b", UrlDecoding::kNul},
  };
  for (const Case& c : cases) {
    std::string decoded = "untouched";
    EXPECT_EQ(DecodeUrlText(c.text, &decoded), c.outcome) << c.text;
    // A refusal must leave the output exactly as it was seeded.
    EXPECT_EQ(decoded, "untouched") << c.text;
  }
}

TEST(UrlDecodingTest, OnlyYesTurnsDecodingOn) {
  // Surrounding spaces are trimmed, but any other value, even one beginning with "Yes", keeps
  // decoding off.
  for (const char* on : {"Yes", "yes", "YES", " Yes "}) EXPECT_TRUE(DecodingOn(on)) << on;
  for (const char* off : {"", "No", "1", "True", "Yes please", "Y"}) {
    EXPECT_FALSE(DecodingOn(off)) << off;
  }
}

}  // namespace
}  // namespace zel
