#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "status/registry.h"
#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kStatus[] = "C:\\Cluster\\STATUS";
constexpr char kZelcPath[] = "ZELC path=C:\\Cluster\\ZELC.EXE\r\n";

class EnsureRunningTest : public ::testing::Test {
 protected:
  EnsureRunningTest() {
    cluster_.WriteFile("C:\\FileLoc",
                       "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n");
  }

  void SetStatus(const std::string& contents) {
    cluster_.WriteFile(kStatus, contents);
    cluster_.NewProcess();
  }
  // ZELC registers itself (as another process would) once `after_ms` of
  // waiting have passed; 0 registers it as it starts.
  void ZelcRegistersAfter(int64_t after_ms) {
    auto register_zelc = [this] {
      cluster_.OtherProgramWrites(kStatus, std::string(kZelcPath) + "ZELC running=Yes\r\n");
    };
    if (after_ms == 0) {
      cluster_.platform().on_start = [register_zelc](const StartRecord&) { register_zelc(); };
      return;
    }
    auto registered = std::make_shared<bool>(false);
    cluster_.OnSleep([this, after_ms, register_zelc, registered] {
      if (*registered || cluster_.platform().slept_ms() < after_ms) return;
      *registered = true;
      register_zelc();
    });
  }
  StatusRegistry& registry() { return cluster_.registry(); }

  TestCluster cluster_;
};

TEST_F(EnsureRunningTest, NotInstalledReturnsAtOnce) {
  for (const char* status : {"", "ZELC path=  \r\nZELC running=No\r\n"}) {
    SetStatus(status);
    registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
    EXPECT_TRUE(cluster_.platform().starts().empty());
    EXPECT_EQ(cluster_.platform().slept_ms(), 0);
    EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kPump), 0);
  }
}

TEST_F(EnsureRunningTest, AlreadyRunningReturnsAtOnce) {
  SetStatus(std::string(kZelcPath) + "ZELC running=  yes \r\n");
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_TRUE(cluster_.platform().starts().empty());
  EXPECT_EQ(cluster_.platform().slept_ms(), 0);
}

TEST_F(EnsureRunningTest, RunningRightAfterTheStartNeedsNoWait) {
  SetStatus(std::string(kZelcPath) + "ZELC running=No\r\n");
  ZelcRegistersAfter(0);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  ASSERT_EQ(cluster_.platform().starts().size(), 1u);
  EXPECT_EQ(cluster_.platform().starts()[0].command_line, "C:\\Cluster\\ZELC.EXE");
  EXPECT_EQ(cluster_.platform().slept_ms(), 0);

  // A second call finds it running and starts nothing.
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_EQ(cluster_.platform().starts().size(), 1u);
}

// The registration changes the STATUS databank, and the change ends the wait
// at once. Where the watch cannot be set, the one-second passes find it: at
// most a pass and a half later.
TEST_F(EnsureRunningTest, WaitsUntilTheApplicationRegisters) {
  struct Case {
    bool watched;
    int64_t registers_after_ms;
    int64_t seen_within_ms;
  } cases[] = {
      {true, 20, TestPlatform::kWatchStepMs},
      {true, 500, TestPlatform::kWatchStepMs},
      {true, 61000, TestPlatform::kWatchStepMs},
      {false, 500, 1500},
      {false, 10000, 1500},
      {false, 61000, 1500},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.watched ? "watched" : "not watched") + ", registers after " +
                 std::to_string(test.registers_after_ms) + " ms");
    SetStatus(kZelcPath);
    if (test.watched) {
      cluster_.platform().Heal(PlatformOp::kWatchFile);
    } else {
      cluster_.platform().Fail(PlatformOp::kWatchFile);
    }
    cluster_.platform().ResetCalls();
    const int64_t slept_before = cluster_.platform().slept_ms();
    ZelcRegistersAfter(slept_before + test.registers_after_ms);
    registry().EnsureApplicationRunning("ZELC", kShowNoActivate);

    const int64_t waited = cluster_.platform().slept_ms() - slept_before;
    EXPECT_GE(waited, test.registers_after_ms);
    EXPECT_LE(waited, test.registers_after_ms + test.seen_within_ms);
    // One wait per pass, and messages processed around each: no polling.
    const int64_t passes = waited / 500 + 2;
    EXPECT_LE(cluster_.platform().Calls(PlatformOp::kWatchWait), passes);
    EXPECT_GE(cluster_.platform().Calls(PlatformOp::kPump),
              cluster_.platform().Calls(PlatformOp::kWatchWait));
    EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kSleep), 0);
  }
  EXPECT_EQ(cluster_.platform().starts().size(), std::size(cases));  // one start per call
}

// Every change of the databank costs one wait and one look at the running
// entry, however many come, and no more: the wait between changes does not
// poll.
TEST_F(EnsureRunningTest, EachChangeOfTheDatabankIsOneLook) {
  SetStatus(kZelcPath);
  int changes = 0;
  cluster_.OnSleep([&] {
    const int64_t t = cluster_.platform().slept_ms();
    if (t % 100 == 0 && t <= 5000) {
      ++changes;
      cluster_.OtherProgramWrites(kStatus,
                                  std::string(kZelcPath) + "Other " + std::to_string(t) + "=x\r\n");
    }
    if (t == 8000) {
      cluster_.OtherProgramWrites(kStatus, std::string(kZelcPath) + "ZELC running=Yes\r\n");
    }
  });
  // Counted from the start on.
  cluster_.platform().on_start = [this](const StartRecord&) { cluster_.platform().ResetCalls(); };
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_EQ(cluster_.platform().slept_ms(), 8000);
  EXPECT_EQ(changes, 50);
  const int waits = cluster_.platform().Calls(PlatformOp::kWatchWait);
  EXPECT_GE(waits, changes + 1);
  EXPECT_LE(waits, changes + 1 + 8000 / 500);  // and one per pass
}

TEST_F(EnsureRunningTest, WindowStateIsPassedToTheStartUnchanged) {
  for (int show_window : {kShowNoActivate, kShowMinNoActivate, 1, 0}) {
    SetStatus(kZelcPath);
    ZelcRegistersAfter(0);
    registry().EnsureApplicationRunning("ZELC", show_window);
    EXPECT_EQ(cluster_.platform().starts().back().show_window, show_window);
  }
}

// The running entry changes within the same second and keeps the file's
// length, and no watch reports it (a network drive): only dropping the cached
// answer every pass lets the wait see it.
TEST_F(EnsureRunningTest, EveryPassReadsTheRunningEntryFromTheFile) {
  SetStatus(std::string(kZelcPath) + "ZELC running=No \r\n");
  cluster_.OnSleep([this] {
    if (cluster_.platform().slept_ms() == 3000) {
      cluster_.WriteFile(kStatus, std::string(kZelcPath) + "ZELC running=Yes\r\n");
    }
  });
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_LE(cluster_.platform().slept_ms(), 4500);
}

TEST_F(EnsureRunningTest, PassAcrossMidnightDoesNotStall) {
  cluster_.platform().SetTime(LocalTime{2026, 12, 31, 23, 59, 58, 600000000});
  cluster_.platform().Fail(PlatformOp::kWatchFile);  // the passes alone
  SetStatus(kZelcPath);
  ZelcRegistersAfter(3000);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_LE(cluster_.platform().slept_ms(), 4500);
  EXPECT_EQ(cluster_.platform().Now().year, 2027);
}

// An application that never registers keeps the call waiting; closing the
// window (handled while messages are processed) is what ends it.
TEST_F(EnsureRunningTest, NeverRegisteringIsEndedOnlyByClosingTheWindow) {
  SetStatus(kZelcPath);
  cluster_.platform().SetCloseHandler([this] {
    registry().UnregisterApplication("Kesta");
    cluster_.platform().EndProcess(0);
  });
  constexpr int64_t kClosedAtMs = 2LL * 3600 * 1000;
  cluster_.OnSleep([this] {
    if (cluster_.platform().slept_ms() == kClosedAtMs) cluster_.platform().RequestClose();
  });
  EXPECT_THROW(registry().EnsureApplicationRunning("ZELC", kShowNoActivate), ProcessEnded);
  EXPECT_EQ(cluster_.platform().slept_ms(), kClosedAtMs);  // at once
  EXPECT_EQ(cluster_.platform().starts().size(), 1u);
  EXPECT_NE(cluster_.ReadFile(kStatus).find("Kesta running=No"), std::string::npos);
}

}  // namespace
}  // namespace zel
