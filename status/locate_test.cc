#include <gtest/gtest.h>

#include <string>

#include "status/registry.h"
#include "testing/test_cluster.h"

namespace zel {
namespace {

constexpr char kStatus[] = "C:\\Cluster\\STATUS";
constexpr char kMendraPath[] = "Mendra path=C:\\Cluster\\Mendra.EXE\r\n";
constexpr char kWarningText[] =
    "The STATUS databank size has been determined to be too big (over 30k), which would "
    "otherwise cause this application to stop responding. \r\n\r\n"
    "This application will now wait until the error is repaired and then resume loading.\r\n\r\n"
    "Press OK to begin.";

// A STATUS databank of exactly `size` bytes: `entries`, then one filler entry.
std::string StatusOfSize(const std::string& entries, size_t size) {
  std::string filler = "Filler=";
  size_t room = size - entries.size() - filler.size() - 2;
  return entries + filler + std::string(room, 'x') + "\r\n";
}

class LocateTest : public ::testing::Test {
 protected:
  LocateTest() {
    cluster_.WriteFile("C:\\FileLoc",
                       "Temporary path=C:\\Cluster\r\nSTATUS=C:\\Cluster\\STATUS\r\n");
  }

  void SetStatus(const std::string& contents) {
    cluster_.WriteFile(kStatus, contents);
    cluster_.NewProcess();
  }
  std::string IoLog() const { return cluster_.ReadFile("C:\\Cluster\\Database_IO.log"); }
  StatusRegistry& registry() { return cluster_.registry(); }

  TestCluster cluster_;
};

TEST_F(LocateTest, NameComesFromFileLocations) {
  SetStatus("Local ID=1\r\n");
  std::string file_locations = cluster_.ReadFile("C:\\FileLoc");
  registry().LocateStatusDatabank();
  EXPECT_EQ(registry().StatusDatabank(), kStatus);
  EXPECT_EQ(registry().GetLocalId(), "1");
  EXPECT_EQ(cluster_.ReadFile("C:\\FileLoc"), file_locations);
}

TEST_F(LocateTest, MissingNameFallsBackToTheStoresTempDirAndIsWrittenBack) {
  cluster_.WriteFile("C:\\FileLoc", "Temporary path=C:\\Shared\r\n");
  cluster_.MakeFolder("C:\\Shared");
  cluster_.NewProcess();
  registry().LocateStatusDatabank();
  EXPECT_EQ(registry().StatusDatabank(), "C:\\Shared\\STATUS");
  EXPECT_EQ(cluster_.store().Query("C:\\FileLoc", "STATUS"), "C:\\Shared\\STATUS");

  // The next process finds and uses the same databank.
  registry().RegisterApplication("Kesta");
  cluster_.NewProcess();
  EXPECT_TRUE(registry().IsApplicationRunning("Kesta"));
  EXPECT_EQ(registry().StatusDatabank(), "C:\\Shared\\STATUS");
  EXPECT_TRUE(cluster_.Exists("C:\\Shared\\STATUS"));
}

TEST_F(LocateTest, OtherOperationsLocateFirst) {
  SetStatus("ZELC path=x\r\n");
  EXPECT_EQ(registry().StatusDatabank(), "");
  EXPECT_TRUE(registry().IsApplicationInstalled("ZELC"));
  EXPECT_EQ(registry().StatusDatabank(), kStatus);
}

TEST_F(LocateTest, NoMaintenanceUnlessMendraIsInstalledAndTheDatabankIsOverTheLimit) {
  struct Case {
    const char* what;
    std::string status;
    bool length_unreadable;
  };
  const Case cases[] = {
      {"no Mendra", StatusOfSize("", 100000), false},
      {"a blank Mendra path", StatusOfSize("Mendra path=   \r\n", 100000), false},
      {"exactly the limit", StatusOfSize(kMendraPath, 30720), false},
      {"a length that cannot be read", StatusOfSize(kMendraPath, 40000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStatus(c.status);
    if (c.length_unreadable) cluster_.platform().Fail(PlatformOp::kStat);
    registry().LocateStatusDatabank();
    cluster_.platform().Heal(PlatformOp::kStat);
    EXPECT_TRUE(cluster_.platform().warnings().empty());
    EXPECT_TRUE(cluster_.platform().starts().empty());
    // No maintenance wait (where every look at a file fails, the store's
    // reads pause a little of their own).
    if (!c.length_unreadable) {
      EXPECT_EQ(cluster_.platform().slept_ms(), 0);
    }
  }
}

// One byte over the limit: warning, Mendra started minimised, and the wait
// ends at the first pass after Mendra stops, although the databank is still
// over 30,720 bytes (the resume limit is 51,200).
TEST_F(LocateTest, OneByteOverTheLimitStartsMendraAndWaitsForIt) {
  SetStatus(StatusOfSize(kMendraPath, 30721));
  const std::string oversized = cluster_.ReadFile(kStatus);
  cluster_.platform().on_start = [&](const StartRecord&) {
    cluster_.OtherProgramWrites(kStatus, oversized + "Mendra running=Yes\r\n");
  };
  int64_t stopped_at = -1;
  cluster_.OnSleep([&] {
    if (stopped_at < 0 && cluster_.platform().slept_ms() >= 8000) {
      stopped_at = cluster_.platform().slept_ms();
      cluster_.OtherProgramWrites(
          kStatus, StatusOfSize(kMendraPath + std::string("Mendra running=No\r\n"), 40000));
    }
  });
  registry().LocateStatusDatabank();

  ASSERT_EQ(cluster_.platform().warnings().size(), 1u);
  EXPECT_EQ(cluster_.platform().warnings()[0].text, kWarningText);
  EXPECT_EQ(cluster_.platform().warnings()[0].title, "ZEL STATUS subsystem");
  ASSERT_EQ(cluster_.platform().starts().size(), 1u);
  EXPECT_EQ(cluster_.platform().starts()[0].command_line, "C:\\Cluster\\Mendra.EXE");
  EXPECT_EQ(cluster_.platform().starts()[0].show_window, 6);
  ASSERT_GE(stopped_at, 0);
  EXPECT_EQ(cluster_.platform().slept_ms(), stopped_at);  // the change ended the wait
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kPump), 0);
  EXPECT_EQ(IoLog().find("maintenance"), std::string::npos);
}

TEST_F(LocateTest, WaitGoesOnWhileTheDatabankIsAtTheResumeLimit) {
  const std::string stopped = kMendraPath + std::string("Mendra running=No\r\n");
  SetStatus(StatusOfSize(kMendraPath + std::string("Mendra running=Yes\r\n"), 51200));
  int64_t shrunk_at = -1;
  cluster_.OnSleep([&] {
    int64_t t = cluster_.platform().slept_ms();
    if (t == 5000) cluster_.OtherProgramWrites(kStatus, StatusOfSize(stopped, 51200));
    if (shrunk_at < 0 && t >= 30000) {
      shrunk_at = t;
      cluster_.OtherProgramWrites(kStatus, StatusOfSize(stopped, 51199));
    }
  });
  registry().LocateStatusDatabank();
  EXPECT_EQ(cluster_.platform().warnings().size(), 1u);
  EXPECT_TRUE(cluster_.platform().starts().empty());  // it already ran
  ASSERT_GE(shrunk_at, 0);
  EXPECT_EQ(cluster_.platform().slept_ms(), shrunk_at);
}

// Mendra already runs: nothing is started, and the wait, which processes no
// messages, lasts until it stops reporting running, even when it stops
// within the same second and leaves the file's length unchanged. The change
// ends the wait at once; where it cannot be watched, the next pass sees it.
TEST_F(LocateTest, MendraAlreadyRunningIsWaitedForWithoutPumpingMessages) {
  struct Case {
    bool watched;
    int64_t seen_within_ms;
  } cases[] = {{true, 0}, {false, 1500}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.watched ? "watched" : "not watched");
    SetStatus(StatusOfSize(kMendraPath + std::string("Mendra running=Yes\r\n"), 35000));
    if (!test.watched) cluster_.platform().Fail(PlatformOp::kWatchFile);
    cluster_.platform().ResetCalls();
    const int64_t start = cluster_.platform().slept_ms();
    int64_t stopped_at = -1;
    cluster_.OnSleep([&] {
      if (stopped_at < 0 && cluster_.platform().slept_ms() - start >= 12000) {
        stopped_at = cluster_.platform().slept_ms();
        cluster_.OtherProgramWrites(
            kStatus, StatusOfSize(kMendraPath + std::string("Mendra running=No \r\n"), 35000));
      }
    });
    registry().LocateStatusDatabank();
    EXPECT_TRUE(cluster_.platform().starts().empty());
    EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kPump), 0);
    ASSERT_GE(stopped_at, 0);
    EXPECT_LE(cluster_.platform().slept_ms() - stopped_at, test.seen_within_ms);
    // One wait per pass at most, not a polling loop.
    EXPECT_LE(cluster_.platform().Calls(PlatformOp::kWatchWait), 12 + 2);
    EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kSleep), 0);
  }
}

// A close request ends the wait, which processes no messages: the request is
// kept for the next processing of messages, and the start-up goes on to it.
TEST_F(LocateTest, ACloseRequestEndsTheMaintenanceWait) {
  SetStatus(StatusOfSize(kMendraPath + std::string("Mendra running=Yes\r\n"), 60000));
  int closes = 0;
  cluster_.platform().SetCloseHandler([&closes] { ++closes; });
  cluster_.OnSleep([this] {
    if (cluster_.platform().slept_ms() == 5000) cluster_.platform().RequestClose();
  });
  registry().LocateStatusDatabank();
  EXPECT_EQ(cluster_.platform().slept_ms(), 5000);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(cluster_.platform().Calls(PlatformOp::kPump), 0);
  EXPECT_NE(IoLog().find("STATUS maintenance of C:\\Cluster\\STATUS by Mendra no longer waited "
                         "for: a close request came; going on"),
            std::string::npos)
      << IoLog();
  cluster_.platform().PumpMessages();
  EXPECT_EQ(closes, 1);
}

// Maintenance that never ends (Mendra runs and never finishes), or a Mendra
// that never shows itself running (it failed to start, or it came and went
// between two passes, started once), is given up on after the bound; the
// run goes on, and registration works as usual.
TEST_F(LocateTest, MaintenanceThatNeverEndsIsGivenUpAfterTheBound) {
  struct Case {
    const char* what;
    std::string status;
    size_t starts;
  };
  const Case cases[] = {
      {"Mendra running for ever",
       StatusOfSize(kMendraPath + std::string("Mendra running=Yes\r\n"), 60000), 0},
      {"Mendra never seen running", StatusOfSize(kMendraPath, 31000), 1},
  };
  const int64_t bound_ms = StatusRegistry::kMaintenancePasses * 1000LL;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStatus(c.status);
    cluster_.Remove("C:\\Cluster\\Database_IO.log");
    const size_t starts = cluster_.platform().starts().size();
    const int64_t start = cluster_.platform().slept_ms();
    registry().LocateStatusDatabank();
    EXPECT_EQ(cluster_.platform().starts().size() - starts, c.starts);
    EXPECT_GE(cluster_.platform().slept_ms() - start, bound_ms - 2000);
    EXPECT_LE(cluster_.platform().slept_ms() - start, bound_ms + 2000);
    EXPECT_NE(IoLog().find("STATUS maintenance of C:\\Cluster\\STATUS by Mendra not finished"),
              std::string::npos)
        << IoLog();
    registry().RegisterApplication("Kesta");
    EXPECT_TRUE(registry().IsApplicationRunning("Kesta"));
  }
}

}  // namespace
}  // namespace zel
