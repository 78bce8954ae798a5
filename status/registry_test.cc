/*
 * Tests the status registry against STATUS databank contents written straight to the file: how
 * running and installed entries are read, what command line a start hands the platform, and what
 * registration and unregistration leave in the file. SetStatus writes the file and then starts a
 * fresh process, so the registry and store caches hold nothing from before the write. The
 * fixture's "C:\FileLoc" names C:\Cluster\STATUS, so the registries in these tests find their
 * databank at the path the tests read and write.
 */
#include "status/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/test_cluster.h"

namespace zel {
namespace {

// The same path the fixture's FileLoc entry names, so the tests touch the very file the registry
// locates.
constexpr char kStatus[] = "C:\\Cluster\\STATUS";

class RegistryTest : public ::testing::Test {
 protected:
  // FileLoc is written before any registry call, since the registry locates its databank once per
  // process from it.
  RegistryTest() { cluster_.WriteFile("C:\\FileLoc", "STATUS=C:\\Cluster\\STATUS\r\n"); }

  // Puts `contents` in the STATUS databank and starts a fresh process, so
  // that nothing cached hides the change.
  void SetStatus(const std::string& contents) {
    cluster_.WriteFile(kStatus, contents);
    cluster_.NewProcess();
  }
  std::string Status() const { return cluster_.ReadFile(kStatus); }
  StatusRegistry& registry() { return cluster_.registry(); }

  TestCluster cluster_;
};

// Only a value that trims to "yes", in any letter case, counts as running, and the program name
// and key also match regardless of case; a leading tab is not trimmed, so "\tyes" reads as not
// running.
TEST_F(RegistryTest, RunningMeansYesAfterTrimmingAndUpperCasing) {
  struct Case {
    const char* line;  // "" for no entry at all
    bool running;
  } cases[] = {
      {"ZELC running=Yes", true},
      {"ZELC running=  yes  ", true},
      {"ZELC running= YES", true},
      {"ZELC running=Yes ", true},
      {"zelc RUNNING=yEs", true},
      {"ZELC running=No", false},
      {"ZELC running=Y", false},
      {"ZELC running=true", false},
      {"ZELC running=yes.", false},
      {"ZELC running=\tyes", false},
      {"", false},
  };
  for (const auto& test : cases) {
    // Each case gets its own file contents and process, so an earlier case's answer cannot come
    // back from a cache.
    SetStatus(std::string(test.line) + "\r\n");
    EXPECT_EQ(registry().IsApplicationRunning("ZELC"), test.running) << test.line;
  }
}

// A path entry counts only when its value is non-blank after trimming; a running entry alone does
// not make a program installed.
TEST_F(RegistryTest, InstalledMeansANonBlankPath) {
  struct Case {
    const char* line;
    bool installed;
  } cases[] = {
      {"ZELC path=C:\\Cluster\\ZELC.EXE", true},
      {"ZELC path=x", true},
      {"ZELC path=   ", false},
      {"ZELC path=", false},
      {"ZELC running=Yes", false},
  };
  for (const auto& test : cases) {
    SetStatus(std::string(test.line) + "\r\n");
    EXPECT_EQ(registry().IsApplicationInstalled("ZELC"), test.installed) << test.line;
  }
}

// RunApplication passes the stored path value as the whole command line, spaces and arguments
// included, along with the show code as given; with no path entry it still makes one start, with
// an empty line.
TEST_F(RegistryTest, RunApplicationHandsTheStoredCommandLineOverUnchanged) {
  struct Case {
    const char* status;
    int show_window;
    const char* command_line;
  };
  const Case cases[] = {
      {"ZELC path=C:\\Program Files\\Cluster\\ZELC.EXE /quiet\r\n", kShowNoActivate,
       "C:\\Program Files\\Cluster\\ZELC.EXE /quiet"},
      {"ZELC path=C:\\Program Files\\Cluster\\ZELC.EXE /quiet\r\n", kShowMinNoActivate,
       "C:\\Program Files\\Cluster\\ZELC.EXE /quiet"},
      {"Local ID=10.0.0.9\r\n", kShowNoActivate, ""},  // no path: an empty command line is tried
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SetStatus(c.status);
    // Comparing the start count before and after shows exactly one start per call, whatever
    // earlier cases recorded.
    const size_t before = cluster_.platform().starts().size();
    registry().RunApplication("ZELC", c.show_window);
    ASSERT_EQ(cluster_.platform().starts().size(), before + 1);
    EXPECT_EQ(cluster_.platform().starts().back().command_line, c.command_line);
    EXPECT_EQ(cluster_.platform().starts().back().show_window, c.show_window);
  }
  // Pins the show codes' numbers, which reach the recorded start unchanged.
  EXPECT_EQ(kShowNoActivate, 4);
  EXPECT_EQ(kShowMinNoActivate, 6);
}

// There is no NewProcess between these writes, so the second and third checks pass only because
// Local ID is read from the file on every call.
TEST_F(RegistryTest, LocalIdIsReadAfreshEveryTime) {
  SetStatus("ZELC path=x\r\n");
  EXPECT_EQ(registry().GetLocalId(), "");
  cluster_.WriteFile(kStatus, "Local ID=10.0.0.9\r\n");
  EXPECT_EQ(registry().GetLocalId(), "10.0.0.9");
  cluster_.WriteFile(kStatus, "Local ID=192.168.100.200\r\n");
  EXPECT_EQ(registry().GetLocalId(), "192.168.100.200");
}

// Registration writes running, last login date, last login time and path in that order, then the
// ID and Author details; registering again rewrites the same keys in place instead of adding
// lines.
TEST_F(RegistryTest, RegistrationWritesItsEntriesInOrderOncePerKey) {
  struct Case {
    const char* what;
    std::function<void(TestCluster&)> act;
    const char* status;  // the STATUS databank afterwards
    bool running;        // whether Kesta then reads as running
  };
  const Case cases[] = {
      {"the first registration: the four entries, then the details",
       [](TestCluster& c) {
         c.registry().RegisterWithDetails("Kesta", "ZEL scheme relay v100", "by the cluster team");
       },
       "Kesta running=Yes\r\n"
       "Kesta last login date=12-07-2026\r\n"
       "Kesta last login time=14:54:55\r\n"
       "Kesta path=C:\\Cluster\\Kesta.EXE\r\n"
       "Kesta ID=ZEL scheme relay v100\r\n"
       "Kesta Author=by the cluster team\r\n",
       true},
      {"the program's location unknown: no path",
       [](TestCluster& c) {
         // With the program's location failing, the path entry is left out and the other three
         // entries are still written.
         c.platform().Fail(PlatformOp::kProgramPath);
         c.registry().RegisterApplication("Kesta");
       },
       "Kesta running=Yes\r\n"
       "Kesta last login date=12-07-2026\r\n"
       "Kesta last login time=14:54:55\r\n",
       true},
      {"registered again: one entry per key, with the later time",
       [](TestCluster& c) {
         c.registry().RegisterApplication("Kesta");
         // Moving the fake clock between the two registrations shows the second write replaced the
         // first login values instead of adding a second copy.
         c.platform().SetTime(LocalTime{2027, 1, 2, 8, 5, 9, 0});
         c.registry().RegisterApplication("Kesta");
       },
       "Kesta running=Yes\r\n"
       "Kesta last login date=01-02-2027\r\n"
       "Kesta last login time=08:05:09\r\n"
       "Kesta path=C:\\Cluster\\Kesta.EXE\r\n",
       true},
      {"details alone: the name, one space and the key as given",
       [](TestCluster& c) {
         c.registry().RegisterInformation("Kesta", "ID", "ZEL scheme relay v100");
         // The key is written exactly as given, its inner double space included, after the name
         // and one space.
         c.registry().RegisterInformation("Kesta", "Build  date", "today");
       },
       "Kesta ID=ZEL scheme relay v100\r\nKesta Build  date=today\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh cluster per case keeps one case's entries out of the next case's expected file.
    TestCluster cluster;
    cluster.WriteFile("C:\\FileLoc", "STATUS=C:\\Cluster\\STATUS\r\n");
    cluster.NewProcess();
    c.act(cluster);
    EXPECT_EQ(cluster.ReadFile(kStatus), c.status);
    EXPECT_EQ(cluster.registry().IsApplicationRunning("Kesta"), c.running);
    // No sleep at all means the registration was confirmed on its first try, so the retry pause
    // never ran.
    EXPECT_EQ(cluster.platform().slept_ms(), 0);  // confirmed at the first try
  }
}

// The registered path replaces what follows the last dot of the file name with ".EXE", or appends
// ".EXE" when the name has no dot; dots in folder names and earlier dots in the name stay.
TEST_F(RegistryTest, RegisteredPathEndsInUpperCaseExeAfterTheBaseName) {
  struct Case {
    const char* program;
    const char* path;
  } cases[] = {
      {"C:\\Cluster\\kesta.exe", "C:\\Cluster\\kesta.EXE"},
      {"C:\\Cluster\\Kesta", "C:\\Cluster\\Kesta.EXE"},
      {"C:\\My.Tools\\relay.v1.exe", "C:\\My.Tools\\relay.v1.EXE"},
      {"C:\\Kesta.exe", "C:\\Kesta.EXE"},
  };
  for (const auto& test : cases) {
    // Clearing the databank first means the installed check sees only this case's registration.
    SetStatus("");
    cluster_.platform().SetProgramPath(test.program);
    registry().RegisterApplication("Kesta");
    // Checking in the registering process could be answered from its cache; a new process rereads
    // the file.
    cluster_.NewProcess();
    EXPECT_EQ(registry().IsApplicationInstalled("Kesta"), true);
    registry().RunApplication("Kesta", kShowNoActivate);
    EXPECT_EQ(cluster_.platform().starts().back().command_line, test.path) << test.program;
  }
}

// Unregistering sets running to No but leaves path, ID and Author in place, so the program still
// reads as installed.
TEST_F(RegistryTest, UnregisteringTouchesOnlyTheRunningEntry) {
  registry().RegisterWithDetails("Kesta", "title", "author");
  registry().UnregisterApplication("Kesta");
  cluster_.NewProcess();
  EXPECT_TRUE(registry().IsApplicationInstalled("Kesta"));
  EXPECT_FALSE(registry().IsApplicationRunning("Kesta"));
  std::string status = Status();
  EXPECT_NE(status.find("Kesta running=No"), std::string::npos) << status;
  EXPECT_NE(status.find("Kesta ID=title\r\n"), std::string::npos) << status;
  EXPECT_NE(status.find("Kesta Author=author\r\n"), std::string::npos) << status;
}

// A STATUS databank in a folder that does not exist can never be written.
TEST_F(RegistryTest, RegistrationGivesUpAfterBoundedTriesOnAnUnwritableDatabank) {
  // The folder C:\Missing is never created, so every write attempt fails.
  cluster_.WriteFile("C:\\FileLoc", "STATUS=C:\\Missing\\STATUS\r\n");
  cluster_.NewProcess();
  registry().RegisterApplication("Kesta");  // returns
  EXPECT_FALSE(cluster_.Exists("C:\\Missing\\STATUS"));
  // Pauses fall between tries, so 50 tries sleep at least 49 × 100 = 4900 ms.
  EXPECT_GE(cluster_.platform().slept_ms(),
            (StatusRegistry::kRegistrationTries - 1) * StatusRegistry::kRegistrationPauseMs);
  // The give-up is noted in the I/O log in the program's folder C:\Cluster, naming the program,
  // the databank path and the try count.
  std::string log = cluster_.ReadFile("C:\\Cluster\\Database_IO.log");
  EXPECT_NE(log.find("Registration of Kesta in C:\\Missing\\STATUS not confirmed after " +
                     std::to_string(StatusRegistry::kRegistrationTries) + " tries"),
            std::string::npos)
      << log;
}

TEST_F(RegistryTest, RegistrationSucceedsOnceTheDatabankBecomesWritable) {
  cluster_.WriteFile("C:\\FileLoc", "STATUS=C:\\Late\\STATUS\r\n");
  cluster_.NewProcess();
  // The hook runs at each sleep; once 300 ms have passed the folder exists, so a later try can
  // write.
  cluster_.OnSleep([this] {
    if (cluster_.platform().slept_ms() >= 3 * StatusRegistry::kRegistrationPauseMs) {
      cluster_.MakeFolder("C:\\Late");
    }
  });
  registry().RegisterApplication("Kesta");
  cluster_.NewProcess();
  EXPECT_TRUE(registry().IsApplicationRunning("Kesta"));
  // Fewer than ten pauses shows registration stopped retrying soon after the write became
  // possible, long before all 50 tries.
  EXPECT_LT(cluster_.platform().slept_ms(), 10 * StatusRegistry::kRegistrationPauseMs);
  EXPECT_EQ(cluster_.ReadFile("C:\\Cluster\\Database_IO.log").find("not confirmed"),
            std::string::npos);
}

}  // namespace
}  // namespace zel
