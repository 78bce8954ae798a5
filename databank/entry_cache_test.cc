#include "databank/entry_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zel {
namespace {

TEST(EntryCacheTest, StoresGoRoundTheRingFromSlotOne) {
  EntryCache cache;
  cache.Store("C:\\A", "1 10", "k0", "v0");
  EXPECT_EQ(cache.counter(), 1);
  EXPECT_EQ(cache.slot(1).key, "k0");
  EXPECT_EQ(cache.slot(0).key, "");
  for (int i = 1; i <= 5; ++i) {
    cache.Store("C:\\A", "1 10", "k" + std::to_string(i), "v");
  }
  // The sixth store went to slot 1 again and overwrote the first.
  EXPECT_EQ(cache.slot(1).key, "k5");
  EXPECT_EQ(cache.slot(0).key, "k4");
  std::string answer;
  EXPECT_FALSE(cache.Lookup("C:\\A", "1 10", "k0", nullptr, &answer));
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
  EXPECT_EQ(stamp, "1765500000.999999999 9223372036854775807 18446744073709551615:42:-1");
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
  cache.Store("C:\\A", "1 10", "Mendra running", "Yes");  // slot 1
  cache.Store("C:\\B", "1 10", "other", "1");             // slot 2
  cache.Store("C:\\A", "1 10", "x", "2");                 // slot 3
  cache.Forget("MENDRA RUNNING");
  EXPECT_EQ(cache.slot(1).path, "");
  EXPECT_EQ(cache.slot(2).key, "other");
  cache.Forget("C:\\A");
  EXPECT_EQ(cache.slot(3).key, "");
  EXPECT_EQ(cache.slot(2).key, "other");
  EXPECT_EQ(cache.counter(), 3);  // counters do not move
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
