#include "databank/swap_lock.h"

#include <gtest/gtest.h>

#include "databank/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";
constexpr char kRemovedLine[] =
    "!!! Swap conflict [C:\\Temp\\DSP.Cluster.STATUS.TMP] TIMEOUT. File removed.";

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SwapPathTest, NamesTheSwapFileAfterFolderAndFile) {
  struct Case {
    const char* name;
    const char* file_part;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\FileLoc", "FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"C:\\Temp\\STATUS", "STATUS", "C:\\Temp\\DSP.Temp.STATUS.TMP"},
      {"D:\\Data\\Sub\\Bank", "Bank", "C:\\Temp\\DSP.Sub.Bank.TMP"},
      {"STATUS", "STATUS", "C:\\Temp\\DSP.Root.STATUS.TMP"},
      {"\\STATUS", "STATUS", "C:\\Temp\\DSP.Root.STATUS.TMP"},
      {"c:\\FileLoc", "FileLoc", "C:\\Temp\\DSP.c:.FileLoc.TMP"},  // only the exact name is "Root"
      {"C:\\Temp\\STATUS", "", "C:\\Temp\\DSP.Temp..TMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwapPath("C:\\Temp", c.name, c.file_part), c.path) << c.name;
  }
}

TEST(SwapPathTest, WriterTakesTheFileNameAsStoredOrTheNamesOwn) {
  BankSandbox sandbox;
  sandbox.Write("C:\\Cluster\\Status", "a=1\r\n");
  EXPECT_EQ(WriterSwapPath(sandbox.platform(), "C:\\Temp", "C:\\Cluster\\STATUS"),
            "C:\\Temp\\DSP.Cluster.Status.TMP");
  // A databank that does not exist (being rewritten right now, say) still
  // meets its rewriter's swap file.
  EXPECT_EQ(WriterSwapPath(sandbox.platform(), "C:\\Temp", "C:\\Cluster\\Missing"),
            "C:\\Temp\\DSP.Cluster.Missing.TMP");
}

class AllocateSwapTest : public ::testing::Test {
 protected:
  SwapLock Allocate() { return AllocateSwap(platform(), "C:\\Temp", "  C:\\Cluster\\STATUS "); }
  TestPlatform& platform() { return sandbox_.platform(); }
  std::string Log() { return sandbox_.Read(kLog); }
  BankSandbox sandbox_;
};

TEST_F(AllocateSwapTest, FreeLockIsTakenAtOnce) {
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(lock.path(), kSwap);
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  EXPECT_EQ(platform().Calls(Op::kFileExists), 1);
  EXPECT_EQ(platform().slept_ms(), 0);
  lock.Release();
  EXPECT_FALSE(sandbox_.Exists(kSwap));
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(AllocateSwapTest, WaitsForTheOwnerToRelease) {
  sandbox_.Write(kSwap, "");
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 2000) sandbox_.Remove(kSwap);
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GE(platform().slept_ms(), 2000);
  EXPECT_LT(platform().slept_ms(), 2100);
  EXPECT_EQ(platform().Calls(Op::kRemoveFile), 0);
  EXPECT_FALSE(sandbox_.Exists(kLog));
  // Short sleeps, not a busy loop.
  EXPECT_LE(platform().Calls(Op::kSleep), 2000 / kSwapPollMs + 1);
}

TEST_F(AllocateSwapTest, StaleLockIsRemovedAfterSevenSecondsAndLogged) {
  sandbox_.Write(kSwap, "");
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GT(platform().slept_ms(), 7000);
  EXPECT_LT(platform().slept_ms(), 7100);
  EXPECT_EQ(Count(Log(), kRemovedLine), 1);
  EXPECT_EQ(Log().substr(Log().size() - 2), "\r\n");
}

TEST_F(AllocateSwapTest, WaitAcrossMidnightLastsAsLong) {
  platform().SetTime(LocalTime{2026, 12, 31, 23, 59, 58, 0});
  sandbox_.Write(kSwap, "");
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 5000) sandbox_.Remove(kSwap);
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(platform().Calls(Op::kRemoveFile), 0);
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

// Another writer takes the lock in the instant after a stale one was removed.
class RacingPlatform : public TestPlatform {
 public:
  bool RemoveFile(const std::string& path) override {
    bool removed = TestPlatform::RemoveFile(path);
    if (removed && retake_after_remove) {
      retake_after_remove = false;
      CreateExclusive(path);
    }
    return removed;
  }
  bool retake_after_remove = true;
};

TEST_F(AllocateSwapTest, LockTakenRightAfterARemovalGetsItsFullSevenSeconds) {
  RacingPlatform racing;
  racing.SetProgramPath("C:\\Cluster\\Kesta.exe");
  sandbox_.Write(kSwap, "");
  racing.on_sleep = [&] {
    if (racing.slept_ms() >= 13000) sandbox_.Remove(kSwap);  // the new writer is done
  };
  SwapLock lock = AllocateSwap(racing, "C:\\Temp", "C:\\Cluster\\STATUS");
  EXPECT_TRUE(lock.held());
  EXPECT_GE(racing.slept_ms(), 13000);
  EXPECT_EQ(Count(Log(), kRemovedLine), 1);
}

TEST_F(AllocateSwapTest, SwapFileThatCannotBeRemovedIsRetriedAndReportedOnce) {
  sandbox_.Write(kSwap, "");
  platform().Fail(Op::kRemoveFile);
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 10000) sandbox_.Remove(kSwap);
  };
  SwapLock lock = Allocate();
  platform().Heal(Op::kRemoveFile);
  EXPECT_TRUE(lock.held());
  EXPECT_GT(platform().Calls(Op::kRemoveFile), 100);
  EXPECT_EQ(Count(Log(), "TIMEOUT. File could not be removed."), 1);
  EXPECT_EQ(Count(Log(), "File removed."), 0);
}

TEST_F(AllocateSwapTest, SwapFileThatCannotBeCreatedIsNoLock) {
  SwapLock lock = AllocateSwap(platform(), "C:\\NoSuchFolder", "C:\\Cluster\\STATUS");
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(Count(Log(),
                  "!!! Swap file [C:\\NoSuchFolder\\DSP.Cluster.STATUS.TMP] could not be "
                  "created. No write lock."),
            1);
  lock.Release();  // nothing to delete
  EXPECT_EQ(platform().Calls(Op::kRemoveFile), 0);
}

TEST_F(AllocateSwapTest, ReleaseDeletesOnlyAHeldLock) {
  {
    SwapLock lock = Allocate();
    EXPECT_TRUE(sandbox_.Exists(kSwap));
  }  // the destructor releases
  EXPECT_FALSE(sandbox_.Exists(kSwap));
  SwapLock lock = Allocate();
  lock.Disown();
  lock.Release();
  EXPECT_TRUE(sandbox_.Exists(kSwap));
}

TEST_F(AllocateSwapTest, ReadersWaitAtMostSevenSecondsAndDeleteNothing) {
  sandbox_.Write(kSwap, "");
  int64_t wait_start = -1;
  EXPECT_FALSE(WaitWhileSwapExists(platform(), kSwap, &wait_start));
  EXPECT_GT(platform().slept_ms(), 7000);
  EXPECT_LT(platform().slept_ms(), 7100);
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  EXPECT_FALSE(sandbox_.Exists(kLog));

  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 9000) sandbox_.Remove(kSwap);
  };
  wait_start = -1;
  EXPECT_TRUE(WaitWhileSwapExists(platform(), kSwap, &wait_start));
}

}  // namespace
}  // namespace zel
