#include "shell/relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/cluster_sandbox.h"
#include "testing/test_platform.h"

namespace zel {
namespace {

TEST(CleanCommandTextTest, RemovesSchemeThenOneAuthorityMarker) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"zel://abc", "abc"},
      {"ZEL:abc", "abc"},
      {"Zel://abc", "abc"},
      {"//abc", "abc"},
      {"zel:///abc", "/abc"},
      {"zel:////abc", "//abc"},
      {"zel:", ""},
      {"zel", "zel"},
      {"ze", "ze"},
      {"abc%20def", "abc%20def"},
      {"\"zel://abc\"", "\"zel://abc\""},
      {" zel://abc", " zel://abc"},
      {"zel: //abc", " //abc"},
      {"/abc", "/abc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanCommandText(c.text), c.cleaned) << "command text [" << c.text << "]";
  }
}

// A wait that never ends fails the test instead of hanging it: an hour of
// fake time is far beyond any wait these tests expect.
struct EndlessWait {};
void GuardAgainstEndlessWaits(TestPlatform& platform) {
  platform.on_sleep = [&platform] {
    if (platform.slept_ms() > 3600 * 1000) throw EndlessWait{};
  };
}

// One relay run against a throw-away cluster; the fake platform's process end
// is an exception the fixture catches.
class RelayTest : public ::testing::Test {
 protected:
  RelayTest() {
    platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    GuardAgainstEndlessWaits(platform);
  }

  void RunRelay() {
    Relay relay(platform);
    EXPECT_THROW(relay.Run(), ProcessEnded);
  }

  std::string Status(const std::string& key) { return cluster.Status(key); }
  std::vector<VezEntry> PoEntries() { return cluster.PoEntries(); }

  // "ZELC" installed at C:\Cluster\ZELC.EXE and not running.
  void InstallZelc() {
    cluster.WriteDatabank(
        kStatusDatabank,
        {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "No"}});
  }

  // What "ZELC" does once started: it registers itself as running.
  void ZelcRegisters() {
    std::string text = cluster.ReadFile(kStatusDatabank);
    size_t at = text.find("ZELC running=No");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "ZELC running=Yes");
    cluster.WriteFile(kStatusDatabank, text);
  }

  ClusterSandbox cluster;
  TestPlatform platform{cluster};
};

TEST_F(RelayTest, ForwardsTheCleanedCommandTextAsOneDoEntry) {
  struct Case {
    std::string command_text;
    std::string command_line;
  };
  const std::vector<Case> cases = {
      {"zel://open x", "DO open x"},
      {"ZEL:open%20x", "DO open%20x"},
      {"", "DO "},
      {"zel://", "DO "},
      {"--help", "DO --help"},
      {"\"zel://open x\"", "DO \"zel://open x\""},
      {"zel://a\tb\x01", "DO a\tb\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command text [" + c.command_text + "]");
    cluster.WriteFile(kPoInput, "");
    platform.SetCommandText(c.command_text);
    RunRelay();
    std::vector<VezEntry> entries = PoEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lines,
              (std::vector<std::string>{std::string("SET SOURCE = ") + kLocalId, c.command_line}));
  }
}

TEST_F(RelayTest, RegistersWithDetailsRetitlesTheWindowAndUnregisters) {
  platform.SetCommandText("zel://open x");
  RunRelay();
  EXPECT_EQ(platform.caption(), "ZEL scheme relay v100");
  EXPECT_EQ(Status("Kesta running"), "No");
  EXPECT_EQ(Status("Kesta path"), "C:\\Cluster\\Kesta.EXE");
  EXPECT_EQ(Status("Kesta ID"), "ZEL scheme relay v100");
  EXPECT_NE(Status("Kesta Author"), "");
  EXPECT_TRUE(platform.starts().empty());  // "ZELC" is not installed
}

TEST_F(RelayTest, LoadHandlerRegistersWaitsForZelcForwardsUnregistersAndEnds) {
  InstallZelc();
  platform.SetCommandText("zel://open x");
  // What the run looks like from outside each time it processes messages;
  // a state is noted when it differs from the one before.
  std::vector<std::string> states;
  auto note = [&](const std::string& when) {
    std::string state = when + ": Kesta running " + Status("Kesta running") + ", caption " +
                        platform.caption() + ", ZELC starts " +
                        std::to_string(platform.starts().size()) + ", entries " +
                        std::to_string(PoEntries().size());
    if (states.empty() || states.back() != state) states.push_back(state);
  };
  int pumps_since_start = 0;
  platform.on_pump = [&] {
    note("pump");
    if (!platform.starts().empty() && ++pumps_since_start == 3) ZelcRegisters();
  };

  RunRelay();
  note("end");

  EXPECT_EQ(states, (std::vector<std::string>{
                        "pump: Kesta running Yes, caption ZEL scheme relay v100, ZELC starts 0, "
                        "entries 0",
                        "pump: Kesta running Yes, caption ZEL scheme relay v100, ZELC starts 1, "
                        "entries 0",
                        "pump: Kesta running Yes, caption ZEL scheme relay v100, ZELC starts 1, "
                        "entries 1",
                        "end: Kesta running No, caption ZEL scheme relay v100, ZELC starts 1, "
                        "entries 1",
                    }));
  ASSERT_EQ(platform.starts().size(), 1u);
  EXPECT_EQ(platform.starts()[0].command_line, "C:\\Cluster\\ZELC.EXE");
  EXPECT_EQ(platform.starts()[0].show_window, 4);
}

TEST_F(RelayTest, CloseRequestUnregistersAndEndsWithoutForwarding) {
  struct Case {
    std::string when;
    size_t starts_before_close;  // closed at the first pump with this many starts
  };
  const std::vector<Case> cases = {
      {"before the wait for ZELC", 0},
      {"while waiting for a ZELC that never registers", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    InstallZelc();
    cluster.WriteFile(kPoInput, "");
    TestPlatform run_platform{cluster};
    GuardAgainstEndlessWaits(run_platform);
    run_platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    run_platform.SetCommandText("zel://open x");
    int pumps = 0;
    run_platform.on_pump = [&] {
      if (run_platform.starts().size() == c.starts_before_close && ++pumps == 1) {
        run_platform.RequestClose();
      }
    };
    Relay relay(run_platform);
    EXPECT_THROW(relay.Run(), ProcessEnded);
    EXPECT_EQ(run_platform.starts().size(), c.starts_before_close);
    EXPECT_EQ(Status("Kesta running"), "No");
    EXPECT_EQ(cluster.ReadFile(kPoInput), "");
  }
}

TEST_F(RelayTest, RefusesACommandTextWithALineBreakAndSaysWhy) {
  struct Case {
    std::string command_text;
    std::string quoted;  // as the log and stderr show it
  };
  const std::vector<Case> cases = {
      {"zel://open x\r\nSET SOURCE = 10.9.9.9", "open x<CR><LF>SET SOURCE = 10.9.9.9"},
      {"zel://a\nSENDTO [10.9.9.9] b", "a<LF>SENDTO [10.9.9.9] b"},
      {"zel://a\r", "a<CR>"},
      {"\n", "<LF>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command text [" + c.command_text + "]");
    cluster.WriteFile(kPoInput, "");
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    TestPlatform run_platform{cluster};
    run_platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    run_platform.SetCommandText(c.command_text);
    Relay relay(run_platform);
    EXPECT_THROW(relay.Run(), ProcessEnded);

    EXPECT_EQ(cluster.ReadFile(kPoInput), "");
    const std::string reason =
        "Kesta: command not forwarded, it contains a line break: " + c.quoted;
    EXPECT_EQ(run_platform.stderr_text(), reason + "\n");
    std::string log = cluster.ReadFile("C:\\Cluster\\Database_IO.log");
    EXPECT_NE(log.find("| " + reason + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(Status("Kesta running"), "No");
  }
}

TEST_F(RelayTest, QuotesOnlyTheStartOfALongRefusedText) {
  platform.SetCommandText("zel://" + std::string(300, 'a') + "\n");
  RunRelay();
  EXPECT_EQ(platform.stderr_text(), "Kesta: command not forwarded, it contains a line break: " +
                                        std::string(200, 'a') + "...\n");
}

TEST_F(RelayTest, ExitStatusSaysWhetherTheCommandWasWrittenWhole) {
  struct Case {
    std::string what;
    bool po_input_configured;
    bool append_fails;
    AppendResult failure;
    int exit_code;
    std::string log_line;  // "" when the log stays empty
  };
  const std::vector<Case> cases = {
      {"forwarded", true, false, AppendResult::kFailed, 0, ""},
      {"no PO input configured", false, false, AppendResult::kFailed, 0, ""},
      {"disk full, undone", true, true, AppendResult::kFailed, 1,
       "!!! Append to [C:\\Cluster\\PO.in] failed. The file is as it was."},
      {"not a file", true, true, AppendResult::kNotAFile, 1,
       "!!! Append to [C:\\Cluster\\PO.in] refused: it is not a file."},
      {"cut short", true, true, AppendResult::kCutShort, 1,
       "!!! Append to [C:\\Cluster\\PO.in] failed partway and could not be undone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.WriteFile(kPoInput, "");
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    if (!c.po_input_configured) cluster.WriteFile(kFileLoc, "Temporary path=C:\\Temp\r\n");
    TestPlatform run_platform{cluster};
    run_platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    run_platform.SetCommandText("zel://open x");
    // The registration is done at the first pump: the next append is the
    // command's.
    run_platform.append_failure = c.failure;
    run_platform.on_pump = [&] {
      if (c.append_fails && run_platform.Calls(PlatformOp::kPump) == 1)
        run_platform.Fail(PlatformOp::kAppend, 1);
    };
    Relay relay(run_platform);
    int exit_code = -1;
    try {
      relay.Run();
    } catch (const ProcessEnded& ended) {
      exit_code = ended.exit_code;
    }
    EXPECT_EQ(exit_code, c.exit_code);
    std::string log = cluster.ReadFile("C:\\Cluster\\Database_IO.log");
    if (c.log_line.empty()) {
      EXPECT_EQ(log, "");
      EXPECT_EQ(run_platform.stderr_text(), "");
    } else {
      EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
      const std::string said =
          "Kesta: command not forwarded, it could not be written whole to ZELC's PO input "
          "(Database_IO.log says why): open x";
      EXPECT_EQ(run_platform.stderr_text(), said + "\n");
      EXPECT_NE(log.find("| " + said + "\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(Status("Kesta running"), "No");
    cluster.WriteFile(kFileLoc,
                      "Temporary path=C:\\Temp\r\nSTATUS=" + std::string(kStatusDatabank) +
                          "\r\nZELC PO Input=" + kPoInput + "\r\n");
  }
}

TEST_F(RelayTest, AStaleLockOnTheFileLocationDatabankCostsTheRunNothing) {
  // An empty lock left on C:\FileLoc by a writer that died: the run only
  // reads C:\FileLoc, and readers never wait for a lock.
  cluster.WriteFile("C:\\Temp\\DSP.Root.FileLoc.TMP", "");
  platform.SetCommandText("zel://open x");
  RunRelay();
  EXPECT_EQ(PoEntries().size(), 1u);
  EXPECT_EQ(Status("Kesta running"), "No");
  EXPECT_EQ(platform.slept_ms(), 0);
  EXPECT_TRUE(cluster.Exists("C:\\Temp\\DSP.Root.FileLoc.TMP"));
}

}  // namespace
}  // namespace zel
