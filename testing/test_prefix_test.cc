/*
 * Checks that TempPrefix and a native platform made on its prefix see the same files on drive C,
 * each way round, and that prefixes nest. An inner prefix starts empty and, when it goes, leaves
 * the outer one's files as they were; a prefix made after another one is gone finds nothing of
 * what that one left.
 */
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/platform.h"

namespace zel {
namespace {

// What the native platform made on `drive` sees there, as the tests make
// theirs.
std::string ReadThroughPlatform(const TempPrefix& drive, const std::string& windows_path) {
  // A new platform for each read, so the read sees the drive as it is at that moment.
  std::unique_ptr<Platform> platform = CreateNativePlatformOnPrefix(drive.prefix());
  std::string contents;
  // A failed read is told apart from an empty file by this marker text.
  if (!platform->ReadAll(windows_path, &contents)) return "(unreadable)";
  return contents;
}

TEST(TempPrefixTest, FilesOnDriveCAreTheNativePlatformsFiles) {
  TempPrefix prefix;
  // The non-ASCII byte in the name checks that TempPrefix and the platform turn a Windows name
  // into the same host file name.
  prefix.WriteFile("C:\\Cluster\\Sub\\Caf\xE9", "bytes\r\n\xE9");
  EXPECT_EQ(ReadThroughPlatform(prefix, "C:\\Cluster\\Sub\\Caf\xE9"), "bytes\r\n\xE9");
  EXPECT_EQ(prefix.ReadFile("C:\\Cluster\\Sub\\Caf\xE9"), "bytes\r\n\xE9");

  std::unique_ptr<Platform> platform = CreateNativePlatformOnPrefix(prefix.prefix());
  ASSERT_TRUE(Written(platform->Append("C:\\Cluster\\PO.in", "entry\r\n")));
  EXPECT_TRUE(prefix.Exists("C:\\Cluster\\PO.in"));
  EXPECT_EQ(prefix.ReadFile("C:\\Cluster\\PO.in"), "entry\r\n");

  prefix.WriteFile("C:\\Cluster\\PO.in", "new");  // replaces, not appends
  EXPECT_EQ(prefix.ReadFile("C:\\Cluster\\PO.in"), "new");
  prefix.Remove("C:\\Cluster\\PO.in");
  prefix.Remove("C:\\Cluster\\PO.in");  // already gone: nothing happens
  EXPECT_FALSE(prefix.Exists("C:\\Cluster\\PO.in"));
  // A missing file reads as "" rather than failing.
  EXPECT_EQ(prefix.ReadFile("C:\\Cluster\\PO.in"), "");

  prefix.MakeFolder("C:\\Temp\\Deep\\Down");
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\Deep\\Down"));
  // A folder made by MakeFolder is one the platform can create files in.
  EXPECT_EQ(platform->CreateExclusive("C:\\Temp\\Deep\\Down\\DSP.TMP"), CreateResult::kCreated);
  EXPECT_TRUE(prefix.Exists("C:\\Temp\\Deep\\Down\\DSP.TMP"));
}

TEST(TempPrefixTest, EachPrefixStartsEmptyAndTheOuterOneComesBack) {
  auto outer = std::make_unique<TempPrefix>();
  outer->WriteFile("C:\\FileLoc", "outer");
  outer->WriteFile("C:\\Cluster\\STATUS", "outer status");
  {
    TempPrefix inner;
    EXPECT_FALSE(inner.Exists("C:\\FileLoc"));
    // Not even the outer prefix's folders show through.
    EXPECT_FALSE(inner.Exists("C:\\Cluster"));
    EXPECT_EQ(ReadThroughPlatform(inner, "C:\\FileLoc"), "(unreadable)");
    inner.WriteFile("C:\\FileLoc", "inner");
    inner.WriteFile("C:\\Inner\\x", "");
    EXPECT_EQ(ReadThroughPlatform(inner, "C:\\FileLoc"), "inner");
  }
  EXPECT_EQ(outer->ReadFile("C:\\FileLoc"), "outer");
  EXPECT_EQ(outer->ReadFile("C:\\Cluster\\STATUS"), "outer status");
  // Files the inner prefix made do not survive it.
  EXPECT_FALSE(outer->Exists("C:\\Inner"));
  EXPECT_EQ(ReadThroughPlatform(*outer, "C:\\FileLoc"), "outer");
  outer.reset();

  TempPrefix next;  // what the last one left is gone
  EXPECT_FALSE(next.Exists("C:\\FileLoc"));
  EXPECT_FALSE(next.Exists("C:\\Cluster"));
}

}  // namespace
}  // namespace zel
