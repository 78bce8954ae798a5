/*
 * Checks that trimming takes only spaces, that case folding pairs Windows-1252 letters both inside
 * and outside the Latin-1 range, and that CR or LF alone counts as a line break.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(TrimTest, RemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\tx\t"), "\tx\t");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

// 0xF7 and 0xD7 are 32 apart like a letter pair, but both are left out of the fold, so they stay
// unequal.
TEST(AnsiCaseTest, FoldsWindows1252LettersAsWindowsDoes) {
  EXPECT_TRUE(EqualsIgnoreCase("zelc po input", "ZELC PO Input"));
  EXPECT_TRUE(EqualsIgnoreCase("\xE9t\xE9", "\xC9T\xC9"));  // été / ÉTÉ
  EXPECT_TRUE(EqualsIgnoreCase("\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"));
  EXPECT_FALSE(EqualsIgnoreCase("\xF7", "\xD7"));  // ÷ and × are not letters
  EXPECT_FALSE(EqualsIgnoreCase("\xDF", "SS"));    // ß has no one-byte upper case
  EXPECT_FALSE(EqualsIgnoreCase("key", "keys"));
  EXPECT_EQ(AnsiLower("AB\xC9"), "ab\xE9");
}

TEST(HasLineBreakTest, FindsCrOrLf) {
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_TRUE(HasLineBreak("a\nb"));
  EXPECT_FALSE(HasLineBreak("a b"));
}

}  // namespace
}  // namespace zel
