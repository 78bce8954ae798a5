// A writer that finds a swap file past the lock's time-out clears it without
// losing what it holds, and without putting it into a databank it cannot be
// told to belong to.
#include "databank/swap_recovery.h"

#include <gtest/gtest.h>

#include "databank/owner_marks.h"
#include "databank/swap_lock.h"
#include "testing/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP";
constexpr char kAside[] = "C:\\Temp\\DSP.Cluster.STATUS.TMP.RECOVERED";
constexpr char kBank[] = "C:\\Cluster\\STATUS";
constexpr char kOtherBank[] = "C:\\Site2\\Cluster\\STATUS";
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";

// Who left the swap file.
enum class Leftover {
  kOurs,       // a rewrite of ours of this databank: marked
  kOtherBank,  // a rewrite of ours of another databank with the same swap name
  kPeer,       // a rewrite of a program that leaves no mark
};

struct Case {
  const char* what;
  Leftover left_by;
  const char* swap;        // what the stale swap file holds
  const char* bank;        // the databank beside it; nullptr: missing
  const char* want_bank;   // afterwards; nullptr: missing
  const char* want_aside;  // the set-aside copy afterwards; nullptr: none
  const char* log;         // what the log says
};

const Case kCases[] = {
    {"ours, killed with the databank only in the swap file", Leftover::kOurs, "a=1\r\nb=2\r\n",
     nullptr, "a=1\r\nb=2\r\n", nullptr,
     "TIMEOUT. Databank [C:\\Cluster\\STATUS] restored from it."},
    {"ours, killed after the new databank was in place", Leftover::kOurs, "a=old\r\nb=2\r\n",
     "a=new\r\n", "a=new\r\nb=2\r\n", nullptr,
     "TIMEOUT. 1 entries that databank [C:\\Cluster\\STATUS] lacked merged back from it."},
    {"ours, a removal killed at its end: the entry comes back", Leftover::kOurs,
     "a=1\r\nk=gone\r\n", "a=1\r\n", "a=1\r\nk=gone\r\n", nullptr, "1 entries that databank"},
    {"ours, killed after a peer made a one-line databank", Leftover::kOurs, "a=1\r\nb=2\r\n", "c=3",
     "c=3\r\na=1\r\nb=2\r\n", nullptr, "2 entries that databank"},
    {"a peer, killed half-way through its rebuild", Leftover::kPeer, "x=1\r\ny=2\r\nz=3\r\n",
     "x=1\r\n", "x=1\r\ny=2\r\nz=3\r\n", nullptr, "2 entries that databank"},
    {"a peer, killed in the middle of a line", Leftover::kPeer, "x=1\r\nyy=2\r\nz=3\r\n",
     "x=1\r\nyy", "x=1\r\nyy\r\nyy=2\r\nz=3\r\n", nullptr, "2 entries that databank"},
    {"a peer, killed after its rebuild", Leftover::kPeer, "x=1\r\nk=old\r\n", "x=1\r\nk=new\r\n",
     "x=1\r\nk=new\r\n", nullptr, "holds every key it holds. File removed."},
    {"a peer, killed before deleting it, after an inscription", Leftover::kPeer, "x=1\r\nk=v\r\n",
     "x=1\r\nk=v\r\n", "x=1\r\nk=v\r\n", nullptr, "holds every entry it holds."},
    {"a peer, killed right after the move", Leftover::kPeer, "x=1\r\n", nullptr, nullptr, "x=1\r\n",
     "cannot be told to be [C:\\Cluster\\STATUS]; its contents are kept in"},
    {"a peer, killed right after making the new file", Leftover::kPeer, "x=1\r\n", "", "",
     "x=1\r\n", "its contents are kept in [C:\\Temp\\DSP.Cluster.STATUS.TMP.RECOVERED]"},
    {"another databank's, unmarked", Leftover::kPeer, "Local ID=10.9.9.9\r\nother=1\r\n",
     "Local ID=10.0.0.7\r\n", "Local ID=10.0.0.7\r\n", "Local ID=10.9.9.9\r\nother=1\r\n",
     "cannot be told to be"},
    {"another databank's, marked: back into it", Leftover::kOtherBank, "Local ID=10.9.9.9\r\n",
     nullptr, nullptr, nullptr, "Databank [C:\\Site2\\Cluster\\STATUS] restored from it."},
};

class SwapRecoveryTest : public ::testing::Test {
 protected:
  SwapRecoveryTest() { sandbox_.MakeFolder("C:\\Site2\\Cluster"); }
  TestPlatform& platform() { return sandbox_.platform(); }
  std::string Log() { return sandbox_.Read(kLog); }
  BankSandbox sandbox_;
};

TEST_F(SwapRecoveryTest, AStaleSwapFileGoesIntoItsOwnDatabankOrIsSetAside) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const char* path : {kSwap, kAside, kBank, kLog, kOtherBank}) sandbox_.Remove(path);
    if (c.bank != nullptr) sandbox_.Write(kBank, c.bank);
    switch (c.left_by) {
      case Leftover::kOurs:
        sandbox_.WriteSwapOf(kBank, kSwap, c.swap);
        break;
      case Leftover::kOtherBank:
        sandbox_.WriteSwapOf(kOtherBank, kSwap, c.swap);
        break;
      case Leftover::kPeer:
        sandbox_.Write(kSwap, c.swap);
        break;
    }
    SwapLock lock = AllocateSwap(platform(), kSwap, kBank);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(sandbox_.Read(kSwap), "");  // our own lock now
    EXPECT_EQ(sandbox_.Exists(kBank), c.want_bank != nullptr);
    if (c.want_bank != nullptr) {
      EXPECT_EQ(sandbox_.Read(kBank), c.want_bank);
    }
    EXPECT_EQ(sandbox_.Exists(kAside), c.want_aside != nullptr);
    if (c.want_aside != nullptr) {
      EXPECT_EQ(sandbox_.Read(kAside), c.want_aside);
    }
    if (c.left_by == Leftover::kOtherBank) {
      EXPECT_EQ(sandbox_.Read(kOtherBank), c.swap);
    }
    EXPECT_NE(Log().find(c.log), std::string::npos) << Log();
    lock.Release();
    // Nothing is left beside the swap file but what was set aside.
    for (const std::string& name : platform().ListFolder("C:\\Temp")) {
      EXPECT_EQ(std::string("C:\\Temp\\") + name, kAside);
    }
  }
}

TEST_F(SwapRecoveryTest, SetAsideCopiesAreKeptToOnePerSwapName) {
  sandbox_.Write(kSwap, "a=1\r\n");
  AllocateSwap(platform(), kSwap, kBank).Release();
  sandbox_.Write(kSwap, "a=2\r\nb=3\r\n");
  AllocateSwap(platform(), kSwap, kBank).Release();
  EXPECT_EQ(sandbox_.Read(kAside), "a=1\r\nb=3\r\n");  // the first copy's values stand
  EXPECT_FALSE(sandbox_.Exists(kBank));
  EXPECT_EQ(platform().ListFolder("C:\\Temp").size(), 1u);
}

TEST_F(SwapRecoveryTest, AMergeThatCannotBeCompletedSetsTheContentsAside) {
  sandbox_.Write(kBank, "a=new\r\n");
  sandbox_.WriteSwapOf(kBank, kSwap, "a=old\r\nb=2\r\n");
  platform().Fail(PlatformOp::kSync);
  AllocateSwap(platform(), kSwap, kBank).Release();
  EXPECT_EQ(sandbox_.Read(kAside), "a=old\r\nb=2\r\n");
  EXPECT_NE(Log().find("could not be merged into databank [C:\\Cluster\\STATUS]"),
            std::string::npos)
      << Log();
}

TEST_F(SwapRecoveryTest, ASwapFileSomeoneElseMadeIsALockAndNeverData) {
  // Planted in a shared temporary folder by someone who may not write the
  // databank: it is removed unread, as the rest of the cluster removes it.
  sandbox_.WriteSwapOf(kBank, kSwap, "ZELC path=C:\\evil.exe\r\n");
  platform().Fail(PlatformOp::kOwnedByWriterOf);
  SwapLock lock = AllocateSwap(platform(), kSwap, kBank);
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(sandbox_.Exists(kBank));
  EXPECT_FALSE(sandbox_.Exists(kAside));
  EXPECT_NE(Log().find("Someone who may not write [C:\\Cluster\\STATUS] made it: its contents "
                       "were not used."),
            std::string::npos)
      << Log();
}

}  // namespace
}  // namespace zel
