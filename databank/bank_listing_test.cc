#include "databank/bank_listing.h"

#include <gtest/gtest.h>

#include "testing/bank_sandbox.h"

namespace zel {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(BankEntriesTest, FirstEntryOfEachKeyTrimmedInFileOrder) {
  struct Case {
    const char* contents;
    Entries entries;
  };
  const Case cases[] = {
      {"", {}},
      {"B=2\r\nA=1\r\n", {{"B", "2"}, {"A", "1"}}},
      {"  Key  =  spaced value  \r\n", {{"Key", "spaced value"}}},
      // Later entries of a key, in any letter case, are not what Query reads.
      {"Key=first\r\nKEY=second\r\nkey=third\r\n", {{"Key", "first"}}},
      // An empty first entry reads as absent and hides the later ones.
      {"Key=\r\nKey=later\r\nOther=x\r\n", {{"Other", "x"}}},
      // Foreign lines, blank keys and blank lines are no entries.
      {"a foreign line\r\n=value\r\n   =x\r\n\r\nK=v\r\n", {{"K", "v"}}},
      // Values keep their "=" and tabs; lone LF, lone CR and no last line end.
      {"b64=QUJD==\nTab=\tx\rLast=1", {{"b64", "QUJD=="}, {"Tab", "\tx"}, {"Last", "1"}}},
      {"Caf\xE9=cr\xE8me\r\nCAF\xC9=no\r\n", {{"Caf\xE9", "cr\xE8me"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(BankEntries(c.contents), c.entries) << c.contents;
}

class ListDatabankTest : public ::testing::Test {
 protected:
  ListDatabankTest() { sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n"); }
  BankListing List(const std::string& name) {
    DatabankStore store(sandbox_.platform());
    return ListDatabank(sandbox_.platform(), store, name);
  }
  BankSandbox sandbox_;
};

TEST_F(ListDatabankTest, ReadsTheFileWithoutChangingIt) {
  const std::string text = "Local ID=10.0.0.7\r\nEmpty=\r\nlocal id=shadowed\r\n";
  sandbox_.Write("C:\\Cluster\\STATUS", text);
  BankListing listing = List(" STATUS ");  // relative to the program's folder, trimmed
  ASSERT_EQ(listing.outcome, BankListing::Outcome::kRead);
  EXPECT_EQ(listing.entries, (Entries{{"Local ID", "10.0.0.7"}}));
  ASSERT_NE(listing.Find(" LOCAL id"), nullptr);
  EXPECT_EQ(*listing.Find("local ID"), "10.0.0.7");
  EXPECT_EQ(listing.Find("Empty"), nullptr);
  // Query would remove the empty entry; a listing only reads.
  EXPECT_EQ(sandbox_.Read("C:\\Cluster\\STATUS"), text);
}

TEST_F(ListDatabankTest, TellsAMissingFileFromAnUnreadableOne) {
  EXPECT_EQ(List("C:\\Cluster\\None").outcome, BankListing::Outcome::kMissing);
  EXPECT_EQ(List("C:\\Cluster\\None").path, "C:\\Cluster\\None");
  sandbox_.Write("C:\\Cluster\\STATUS", "K=v\r\n");
  sandbox_.platform().Fail(PlatformOp::kReadAll);
  EXPECT_EQ(List("C:\\Cluster\\STATUS").outcome, BankListing::Outcome::kUnreadable);
  EXPECT_EQ(List("  ").outcome, BankListing::Outcome::kNoPath);
}

TEST_F(ListDatabankTest, ListsTheKeysOfADatabankBeingRewritten) {
  // Another program rewrites: the databank is missing and its swap file holds
  // it as it was. The rewrite ends while the store waits or reads.
  sandbox_.Write("C:\\Temp\\DSP.Cluster.STATUS.TMP", "K=old\r\n");
  sandbox_.platform().on_sleep = [&] {
    sandbox_.Write("C:\\Cluster\\STATUS", "K=new\r\n");
    sandbox_.Remove("C:\\Temp\\DSP.Cluster.STATUS.TMP");
  };
  BankListing listing = List("C:\\Cluster\\STATUS");
  ASSERT_EQ(listing.outcome, BankListing::Outcome::kRead);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].first, "K");
  EXPECT_TRUE(listing.entries[0].second == "old" || listing.entries[0].second == "new")
      << listing.entries[0].second;
}

}  // namespace
}  // namespace zel
