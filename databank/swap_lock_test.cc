#include "databank/swap_lock.h"

#include <gtest/gtest.h>

#include "testing/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
constexpr char kBank[] = "C:\\Cluster\\STATUS";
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
      {"c:\\FILELOC", "FILELOC", "C:\\Temp\\DSP.Root.FILELOC.TMP"},  // letter case aside
      {"C:\\Temp\\STATUS", "", "C:\\Temp\\DSP.Temp..TMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwapPath("C:\\Temp", c.name, c.file_part), c.path) << c.name;
  }
}

TEST(SwapPathTest, EverySpellingOfADatabankMeetsAtOneSwapFile) {
  BankSandbox sandbox;
  sandbox.Write("C:\\Cluster\\RACE", "a=1\r\n");
  sandbox.Write("C:\\FileLoc", "a=1\r\n");
  struct Case {
    const char* name;
    const char* swap;
  };
  const Case cases[] = {
      {"C:\\Cluster\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:/Cluster/RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Cluster\\.\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Cluster\\\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\Temp\\..\\Cluster\\RACE", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"c:\\cluster\\race", "C:\\Temp\\DSP.Cluster.RACE.TMP"},
      {"C:\\FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"c:\\FILELOC", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      // A databank that does not exist (being rewritten right now, say)
      // still meets its rewriter's swap file.
      {"C:\\Cluster\\Missing", "C:\\Temp\\DSP.Cluster.Missing.TMP"},
      {"c:\\cluster\\Missing", "C:\\Temp\\DSP.Cluster.Missing.TMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabankSwapPath("C:\\Temp", StoredDatabankPath(sandbox.platform(), c.name)), c.swap)
        << c.name;
  }
}

class AllocateSwapTest : public ::testing::Test {
 protected:
  SwapLock Allocate() { return AllocateSwap(platform(), kSwap, kBank); }
  TestPlatform& platform() { return sandbox_.platform(); }
  std::string Log() { return sandbox_.Read(kLog); }
  BankSandbox sandbox_;
};

TEST_F(AllocateSwapTest, FreeLockIsTakenAtOnce) {
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(lock.path(), kSwap);
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  EXPECT_EQ(platform().slept_ms(), 0);
  lock.Release();
  EXPECT_FALSE(sandbox_.Exists(kSwap));
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(AllocateSwapTest, WaitsForTheOwnerToReleaseWithoutSpinning) {
  sandbox_.Write(kSwap, "");
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 2000) sandbox_.Remove(kSwap);
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GE(platform().slept_ms(), 2000);
  EXPECT_LE(platform().slept_ms(), 2000 + kSwapPollMaxMs);
  EXPECT_EQ(platform().Calls(PlatformOp::kRemoveFile), 0);
  EXPECT_FALSE(sandbox_.Exists(kLog));
  // Pauses, not a busy loop.
  EXPECT_LE(platform().Calls(PlatformOp::kSleep), 2000 / kSwapPollMaxMs + 10);
}

TEST_F(AllocateSwapTest, StaleEmptyLockIsRemovedAfterSevenSecondsAndLogged) {
  sandbox_.Write(kSwap, "");
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GT(platform().slept_ms(), 7000);
  EXPECT_LT(platform().slept_ms(), 7100);
  EXPECT_EQ(Count(Log(), kRemovedLine), 1);
  EXPECT_EQ(Log().substr(Log().size() - 2), "\r\n");
}

TEST_F(AllocateSwapTest, StaleSwapHoldingTheDatabankGoesBackAsTheDatabank) {
  // A rewriter died right after moving the databank onto its swap file.
  sandbox_.Write(kSwap, "a=1\r\nb=2\r\n");
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\nb=2\r\n");
  EXPECT_EQ(sandbox_.Read(kSwap), "");  // our own, empty lock
  EXPECT_EQ(Count(Log(), "TIMEOUT. Databank [C:\\Cluster\\STATUS] restored from it."), 1);
}

TEST_F(AllocateSwapTest, ARestoredDatabankGetsTheNameItHadOnDisk) {
  // The writer that waits spells the databank in lower case; the swap file
  // carries the name as it was stored when the dead rewrite began.
  sandbox_.Write(kSwap, "a=1\r\n");
  SwapLock lock =
      AllocateSwap(platform(), "C:\\Temp\\dsp.cluster.status.tmp", "C:\\Cluster\\status");
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(platform().StoredPath("C:\\Cluster\\status"), kBank);
  EXPECT_EQ(sandbox_.Read(kBank), "a=1\r\n");
  EXPECT_EQ(Count(Log(), "Databank [C:\\Cluster\\STATUS] restored from it."), 1);
}

TEST_F(AllocateSwapTest, StaleSwapBesideADatabankIsKeptUnderARecoveryName) {
  // A rewriter died after placing the new databank, before releasing.
  sandbox_.Write(kBank, "a=new\r\n");
  sandbox_.Write(kSwap, "a=old\r\n");
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(sandbox_.Read(kBank), "a=new\r\n");
  const std::string kept = "C:\\Temp\\DSP.Cluster.STATUS.TMP.12072026-145502.RECOVERED";
  EXPECT_EQ(sandbox_.Read(kept), "a=old\r\n");
  EXPECT_EQ(Count(Log(), "the swap file's contents are kept in [" + kept + "]"), 1);
}

TEST_F(AllocateSwapTest, WaitAcrossMidnightLastsAsLong) {
  platform().SetTime(LocalTime{2026, 12, 31, 23, 59, 58, 0});
  sandbox_.Write(kSwap, "");
  platform().on_sleep = [&] {
    if (platform().slept_ms() >= 5000) sandbox_.Remove(kSwap);
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(platform().Calls(PlatformOp::kRemoveFile), 0);
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(AllocateSwapTest, ALiveQueueOfHoldersIsNeverTakenForAStaleLock) {
  // Six writers in turn hold the lock for 5 s each: 30 s of waiting, but no
  // lock is ever older than 5 s. Each hands over to the next by deleting its
  // swap file and the next creating its own (another file).
  sandbox_.Write(kSwap, "");
  int handovers = 0;
  int64_t next_handover = 5000;
  platform().on_sleep = [&] {
    if (platform().slept_ms() < next_handover) return;
    next_handover += 5000;
    sandbox_.Remove(kSwap);
    if (++handovers < 6) platform().CreateExclusive(kSwap);
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GE(platform().slept_ms(), 30000);
  EXPECT_FALSE(sandbox_.Exists(kLog));  // nothing removed, nothing to say
}

TEST_F(AllocateSwapTest, ALockReplacedBetweenTwoLooksGetsItsFullSevenSeconds) {
  // The stale lock is removed by another writer, who takes the lock at once:
  // its swap file is another file, with a clock of its own.
  sandbox_.Write(kSwap, "");
  bool replaced = false;
  platform().on_sleep = [&] {
    if (!replaced && platform().slept_ms() >= 6000) {
      replaced = true;
      sandbox_.Remove(kSwap);
      sandbox_.Write(kSwap, "");
    }
    if (platform().slept_ms() >= 12500) sandbox_.Remove(kSwap);  // its writer is done
  };
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_GE(platform().slept_ms(), 12500);
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(AllocateSwapTest, SwapFileThatCannotBeRemovedEndsTheWaitAfterABound) {
  sandbox_.Write(kSwap, "");
  platform().Fail(PlatformOp::kRemoveFile);
  SwapLock lock = Allocate();
  platform().Heal(PlatformOp::kRemoveFile);
  EXPECT_EQ(lock.state(), SwapLock::State::kGivenUp);
  EXPECT_GT(platform().slept_ms(), 14000);
  EXPECT_LT(platform().slept_ms(), 14200);
  EXPECT_EQ(Count(Log(), "TIMEOUT. File could not be removed."), 1);
  EXPECT_EQ(Count(Log(), "stays. Write given up."), 1);
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  lock.Release();  // not ours: nothing to delete
  EXPECT_TRUE(sandbox_.Exists(kSwap));
}

TEST_F(AllocateSwapTest, SwapFileThatCannotBeCreatedIsNoLock) {
  SwapLock lock = AllocateSwap(platform(), "C:\\NoSuchFolder\\DSP.Cluster.STATUS.TMP", kBank);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(Count(Log(),
                  "!!! Swap file [C:\\NoSuchFolder\\DSP.Cluster.STATUS.TMP] could not be "
                  "created. No write lock."),
            1);
  lock.Release();  // nothing to delete
  EXPECT_EQ(platform().Calls(PlatformOp::kRemoveFile), 0);
  EXPECT_EQ(platform().Calls(PlatformOp::kCreateExclusive), 3);  // tried three times, with pauses
  EXPECT_GT(platform().slept_ms(), 0);
}

TEST_F(AllocateSwapTest, ACreateThatFailsForAMomentIsTriedAgain) {
  // (On Windows a swap file just deleted while another program still had it
  // open refuses to be created for that moment.)
  platform().Fail(PlatformOp::kCreateExclusive, 2);
  SwapLock lock = Allocate();
  EXPECT_TRUE(lock.held());
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  EXPECT_FALSE(sandbox_.Exists(kLog));
}

TEST_F(AllocateSwapTest, ReleaseDeletesOnlyTheLocksOwnSwapFile) {
  {
    SwapLock lock = Allocate();
    EXPECT_TRUE(sandbox_.Exists(kSwap));
  }  // the destructor releases
  EXPECT_FALSE(sandbox_.Exists(kSwap));

  // A stalled writer whose lock another writer cleared and took: its
  // release leaves the other writer's swap file alone.
  SwapLock stalled = Allocate();
  sandbox_.Remove(kSwap);
  sandbox_.Write(kSwap, "");
  EXPECT_FALSE(stalled.StillOurs());
  stalled.Release();
  EXPECT_TRUE(sandbox_.Exists(kSwap));
  EXPECT_EQ(Count(Log(), "was taken over by another writer; left to it."), 1);
}

}  // namespace
}  // namespace zel
