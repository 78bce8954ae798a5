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
  // Tried again after pauses, and given up: the write goes on without a lock.
  EXPECT_GT(platform().Calls(PlatformOp::kCreateExclusive), 1);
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
