#include "databank/entry_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zel {
namespace {

// The ring's order shows in which of two answers for one entry a look-up
// gives (the one in the lower slot), and in which answer a store evicts.
TEST(EntryCacheTest, StoresGoRoundTheRingFromSlotOne) {
  EntryCache cache;
  std::string answer;
  cache.Store("C:\\A", "1 10", "k0", "first");  // slot 1
  cache.Store("C:\\A", "1 10", "k", "second");  // slot 2
  cache.Store("C:\\A", "1 10", "k3", "v");      // slot 3
  cache.Store("C:\\A", "1 10", "k4", "v");      // slot 4
  cache.Store("C:\\A", "1 10", "k", "fifth");   // slot 0, below the second
  ASSERT_TRUE(cache.Lookup("C:\\A", "1 10", "k", nullptr, &answer));
  EXPECT_EQ(answer, "fifth");
  // The sixth store goes to slot 1 again and evicts the first.
  cache.Store("C:\\A", "1 10", "k6", "v");
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "k0", nullptr, &answer));
  EXPECT_TRUE(cache.Lookup("C:\\A", "1 10", "k3", nullptr, &answer));
}

TEST(EntryCacheTest, LookupComparesPathStampKeyAndValueExactly) {
  EntryCache cache;
  cache.Store(" C:\\A ", "1 10", " Key ", " Value ");
  struct Case {
    const char* path;
    const char* stamp;
    const char* key;
    const char* value;  // nullptr: a Query lookup
    bool hit;
  };
  const Case cases[] = {
      {"C:\\A", "1 10", "Key", nullptr, true},
      {"C:\\A", "1 10", " Key  ", nullptr, true},
      {"c:\\a", "1 10", "Key", nullptr, false},
      {"C:\\A", "1 10", "KEY", nullptr, false},
      {"C:\\A", "1 11", "Key", nullptr, false},
      {"C:\\A", "", "Key", nullptr, false},  // the file is missing
      {"C:\\A", "1 10", "Key", "Value", true},
      {"C:\\A", "1 10", "Key", "value", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "|" + c.stamp + "|" + c.key);
    std::string answer;
    std::string value = c.value ? c.value : "";
    EXPECT_EQ(cache.Lookup(c.path, c.stamp, c.key, c.value ? &value : nullptr, &answer), c.hit);
    if (c.hit) {
      EXPECT_EQ(answer, "Value");
    }
  }
}

TEST(EntryCacheTest, AStampTellsEveryPartOfAFileApart) {
  FileInfo info;
  info.modified_seconds = 1765500000;
  info.modified_nanoseconds = 999999999;
  info.size = INT64_MAX;
  info.id = {UINT64_MAX, 42, -1};
  const std::string stamp = FileStampOf(info);
  EXPECT_FALSE(stamp.empty());  // "" is a missing file's stamp
  FileInfo same = info;
  EXPECT_EQ(FileStampOf(same), stamp);
  std::vector<FileInfo> changed(6, info);
  changed[0].modified_seconds += 1;
  changed[1].modified_nanoseconds -= 1;
  changed[2].size -= 1;
  changed[3].id.volume -= 1;
  changed[4].id.index += 1;
  changed[5].id.epoch_ns = INT64_MIN;
  for (const FileInfo& other : changed) EXPECT_NE(FileStampOf(other), stamp);
}

TEST(EntryCacheTest, TheLowerSlotWinsWhenTwoMatch) {
  EntryCache cache;
  cache.Store("C:\\A", "1 10", "k", "abc");  // slot 1
  cache.Store("C:\\A", "1 10", "k", "ABC");  // slot 2
  std::string answer;
  ASSERT_TRUE(cache.Lookup("C:\\A", "1 10", "k", nullptr, &answer));
  EXPECT_EQ(answer, "abc");
}

TEST(EntryCacheTest, ForgetEmptiesSlotsByPathOrKeyWithoutRegardToCase) {
  EntryCache cache;
  std::string answer;
  cache.Store("C:\\A", "1 10", "Mendra running", "Yes");  // slot 1
  cache.Store("C:\\B", "1 10", "other", "1");             // slot 2
  cache.Store("C:\\A", "1 10", "x", "2");                 // slot 3
  cache.Forget("MENDRA RUNNING");
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "Mendra running", nullptr, &answer));
  EXPECT_TRUE(cache.Lookup("C:\\B", "1 10", "other", nullptr, &answer));
  cache.Forget("C:\\A");
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "x", nullptr, &answer));
  EXPECT_TRUE(cache.Lookup("C:\\B", "1 10", "other", nullptr, &answer));
  // The ring goes on where it was: the next stores fill slots 4 and 0, and
  // slot 0 is the one a look-up meets first.
  cache.Store("C:\\A", "1 10", "k", "slot 4");
  cache.Store("C:\\A", "1 10", "k", "slot 0");
  ASSERT_TRUE(cache.Lookup("C:\\A", "1 10", "k", nullptr, &answer));
  EXPECT_EQ(answer, "slot 0");
}

TEST(EntryCacheTest, ForgetEntryDropsEveryAnswerForThatEntry) {
  EntryCache cache;
  cache.Store("C:\\A", "1 10", "k", "old");
  cache.Store("C:\\A", "1 10", "K", "older");
  cache.Store("C:\\A", "1 10", "k2", "kept");
  cache.Store("C:\\B", "1 10", "k", "kept");
  cache.ForgetEntry("c:\\a", "k");
  std::string answer;
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "k", nullptr, &answer));
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "K", nullptr, &answer));
  EXPECT_TRUE(cache.Lookup("C:\\A", "1 10", "k2", nullptr, &answer));
  EXPECT_TRUE(cache.Lookup("C:\\B", "1 10", "k", nullptr, &answer));
}

}  // namespace
}  // namespace zel
