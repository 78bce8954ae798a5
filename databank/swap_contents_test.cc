#include "databank/swap_contents.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(SwapContentsTest, TellsARewriteOfTheSwapFileFromAnythingElse) {
  struct Case {
    const char* databank;
    const char* swap;
    bool rebuilt;
  };
  const Case cases[] = {
      {"a=1\r\n", "a=1\r\nb=2\r\n", true},                                       // half-way
      {"a=1\r\nb", "a=1\r\nbb=2\r\nc=3\r\n", true},                              // cut in a line
      {"a=1\r\nc=3\r\n", "a=1\r\nb=2\r\nc=3\r\n", true},                         // b being written
      {"a=1\r\nc=3\r\nb=new\r\n", "a=1\r\nb=2\r\nc=3\r\n", true},                // done, b written
      {"a=1\r\nc=3\r\nb=new\r\nd=4\r\n", "a=1\r\nb=2\r\nb=9\r\nc=3\r\n", true},  // and appended
      {"a=1\r\nc=3\r\n", "a=1\r\n\r\n=x\r\nb=\r\nc=3\r\n", true},  // lines a rewrite drops
      {"foreign\r\na=1\r\n", "foreign\r\na=1\r\nb=2\r\n", true},
      {"", "a=1\r\n", false},                // an empty databank tells nothing
      {"z=1\r\n", "a=1\r\nb=2\r\n", false},  // unlike
      {"Local ID=10.0.0.7\r\n", "Local ID=10.9.9.9\r\nother=1\r\n", false},
      {"a=1\r\nc=3\r\n", "a=1\r\nb=2\r\nd=4\r\nc=3\r\n", false},  // two keys missing
      {"a=1\r\nb=2\r\nforeign\r\n", "a=1\r\nb=2\r\n", false},     // a foreign line added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksRebuiltFrom(c.databank, c.swap), c.rebuilt) << c.databank << "|" << c.swap;
  }
}

TEST(SwapContentsTest, AMergeAddsOnlyTheKeysTheDatabankLacks) {
  EXPECT_EQ(MissingEntries("a=new\r\nK=\r\n", "a=old\r\nb=2\r\nk=3\r\nb=9\r\nc=\r\nforeign\r\n"),
            "b=2\r\n");
  EXPECT_TRUE(HoldsEveryEntry("A=x\r\nb=2\r\n", "a=X\r\nb=2\r\nc=\r\n"));
  EXPECT_FALSE(HoldsEveryEntry("a=x\r\n", "a=y\r\n"));
  EXPECT_FALSE(HoldsEveryEntry("a=x\r\n", "a=x\r\nb=1\r\n"));
}

}  // namespace
}  // namespace zel
