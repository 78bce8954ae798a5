#include <gtest/gtest.h>

#include "status/registry.h"
#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kStatus[] = "C:\\Cluster\\STATUS";
constexpr char kZelcPath[] = "ZELC path=C:\\Cluster\\ZELC.EXE\r\n";

class EnsureRunningTest : public ::testing::Test {
 protected:
  EnsureRunningTest() {
    cluster_.drive.WriteFile("C:\\FileLoc",
                             "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n");
  }

  void SetStatus(const std::string& contents) {
    cluster_.drive.WriteFile(kStatus, contents);
    cluster_.NewProcess();
  }
  // ZELC registers itself (as another process would) once `after_ms` of
  // waiting have passed; 0 registers it as it starts.
  void ZelcRegistersAfter(int64_t after_ms) {
    auto register_zelc = [this] {
      cluster_.drive.WriteFile(kStatus, std::string(kZelcPath) + "ZELC running=Yes\r\n");
    };
    if (after_ms == 0) {
      cluster_.platform.on_start = [register_zelc](const StartRecord&) { register_zelc(); };
      return;
    }
    cluster_.OnSleep([this, after_ms, register_zelc] {
      if (cluster_.platform.slept_ms() == after_ms) register_zelc();
    });
  }
  StatusRegistry& registry() { return *cluster_.registry; }

  TestCluster cluster_;
};

TEST_F(EnsureRunningTest, NotInstalledReturnsAtOnce) {
  for (const char* status : {"", "ZELC path=  \r\nZELC running=No\r\n"}) {
    SetStatus(status);
    registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
    EXPECT_TRUE(cluster_.platform.starts().empty());
    EXPECT_EQ(cluster_.platform.slept_ms(), 0);
    EXPECT_EQ(cluster_.platform.Calls(PlatformOp::kPump), 0);
  }
}

TEST_F(EnsureRunningTest, AlreadyRunningReturnsAtOnce) {
  SetStatus(std::string(kZelcPath) + "ZELC running=  yes \r\n");
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_TRUE(cluster_.platform.starts().empty());
  EXPECT_EQ(cluster_.platform.slept_ms(), 0);
}

TEST_F(EnsureRunningTest, RunningRightAfterTheStartNeedsNoWait) {
  SetStatus(std::string(kZelcPath) + "ZELC running=No\r\n");
  ZelcRegistersAfter(0);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  ASSERT_EQ(cluster_.platform.starts().size(), 1u);
  EXPECT_EQ(cluster_.platform.starts()[0].command_line, "C:\\Cluster\\ZELC.EXE");
  EXPECT_EQ(cluster_.platform.slept_ms(), 0);

  // A second call finds it running and starts nothing.
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_EQ(cluster_.platform.starts().size(), 1u);
}

TEST_F(EnsureRunningTest, WaitsInOneSecondPassesUntilTheApplicationRegisters) {
  struct Case {
    int64_t registers_after_ms;
  } cases[] = {{500}, {10000}, {61000}};
  for (const auto& test : cases) {
    SetStatus(kZelcPath);
    cluster_.platform.ResetCalls();
    const int64_t slept_before = cluster_.platform.slept_ms();
    ZelcRegistersAfter(slept_before + test.registers_after_ms);
    registry().EnsureApplicationRunning("ZELC", kShowNoActivate);

    const int64_t waited = cluster_.platform.slept_ms() - slept_before;
    EXPECT_GE(waited, test.registers_after_ms);
    EXPECT_LE(waited, test.registers_after_ms + 1500) << test.registers_after_ms;
    // Messages are processed while waiting, between short sleeps.
    EXPECT_GE(cluster_.platform.Calls(PlatformOp::kPump), waited / StatusRegistry::kPollMs);
    EXPECT_LE(cluster_.platform.Calls(PlatformOp::kSleep), waited / StatusRegistry::kPollMs + 1);
  }
  EXPECT_EQ(cluster_.platform.starts().size(), 3u);  // one start per call
}

TEST_F(EnsureRunningTest, WindowStateIsPassedToTheStartUnchanged) {
  for (int show_window : {kShowNoActivate, kShowMinNoActivate, 1, 0}) {
    SetStatus(kZelcPath);
    ZelcRegistersAfter(0);
    registry().EnsureApplicationRunning("ZELC", show_window);
    EXPECT_EQ(cluster_.platform.starts().back().show_window, show_window);
  }
}

// The running entry changes within the same second and keeps the file's
// length: only dropping the cached answer every pass lets the wait see it.
TEST_F(EnsureRunningTest, EveryPassReadsTheRunningEntryFromTheFile) {
  SetStatus(std::string(kZelcPath) + "ZELC running=No \r\n");
  cluster_.OnSleep([this] {
    if (cluster_.platform.slept_ms() == 3000) {
      cluster_.drive.WriteFile(kStatus, std::string(kZelcPath) + "ZELC running=Yes\r\n");
    }
  });
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_LE(cluster_.platform.slept_ms(), 4500);
}

TEST_F(EnsureRunningTest, PassAcrossMidnightDoesNotStall) {
  cluster_.platform.SetTime(LocalTime{2026, 12, 31, 23, 59, 58, 600000000});
  SetStatus(kZelcPath);
  ZelcRegistersAfter(3000);
  registry().EnsureApplicationRunning("ZELC", kShowNoActivate);
  EXPECT_LE(cluster_.platform.slept_ms(), 4500);
  EXPECT_EQ(cluster_.platform.Now().year, 2027);
}

// An application that never registers keeps the call waiting; closing the
// window (handled while messages are processed) is what ends it.
TEST_F(EnsureRunningTest, NeverRegisteringIsEndedOnlyByClosingTheWindow) {
  SetStatus(kZelcPath);
  cluster_.platform.SetCloseHandler([this] {
    registry().UnregisterApplication("Kesta");
    cluster_.platform.EndProcess(0);
  });
  cluster_.OnSleep([this] {
    if (cluster_.platform.slept_ms() == 2LL * 3600 * 1000) cluster_.platform.RequestClose();
  });
  EXPECT_THROW(registry().EnsureApplicationRunning("ZELC", kShowNoActivate), ProcessEnded);
  EXPECT_EQ(cluster_.platform.starts().size(), 1u);
  EXPECT_NE(cluster_.drive.ReadFile(kStatus).find("Kesta running=No"), std::string::npos);
}

}  // namespace
}  // namespace zel
