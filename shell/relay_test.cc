/*
 * Runs the relay against a throw-away cluster and a fake platform whose process end is the
 * exception ProcessEnded, and checks what each run leaves behind. It checks CleanCommandText on
 * its own. It also runs whole runs that read C:\FileLoc, register "Kesta" in the STATUS databank,
 * may start ZELC, append a DO entry to the PO input and unregister. Each test sets the command
 * text, any extra C:\FileLoc keys, failures and pump or start hooks. It then runs the relay and
 * inspects the PO entries, Status values, stderr and Database_IO.log. Tests that need a fresh
 * platform per case build their own TestPlatform on the same cluster, so files carry over while
 * calls, hooks and captured stderr start anew.
 */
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
    // Streaming the input names the failing case, since the loop runs every case under one test.
    EXPECT_EQ(CleanCommandText(c.text), c.cleaned) << "command text [" << c.text << "]";
  }
}

// A wait that never ends fails the test instead of hanging it: an hour of
// fake time is far beyond any wait these tests expect.
struct EndlessWait {};
void GuardAgainstEndlessWaits(TestPlatform& platform) {
  // Runs at every fake sleep; the throw is not ProcessEnded, so RunRelay's EXPECT_THROW and
  // RunRelayOn's catch let it fail the test rather than pass as an ended run.
  platform.on_sleep = [&platform] {
    if (platform.slept_ms() > 3600 * 1000) throw EndlessWait{};
  };
}

// One relay run against a throw-away cluster; the fake platform's process end
// is an exception the fixture catches.
class RelayTest : public ::testing::Test {
 protected:
  RelayTest() {
    // The registration test expects this path back as "Kesta.EXE", with the extension's letter
    // case changed.
    platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    GuardAgainstEndlessWaits(platform);
  }

  void RunRelay() {
    Relay relay(platform);
    // Every run is expected to end the process; a Run that returns fails this expectation.
    EXPECT_THROW(relay.Run(), ProcessEnded);
  }

  // Runs the relay on `run_platform`; its exit status (-1 when it did not end).
  static int RunRelayOn(TestPlatform& run_platform) {
    Relay relay(run_platform);
    try {
      relay.Run();
    } catch (const ProcessEnded& ended) {
      return ended.exit_code;
    }
    // Reached only when Run returns without ending the process.
    return -1;
  }

  // Writes C:\\FileLoc: the usual three keys, then `more` ("" for none).
  void WriteFileLoc(const std::string& more) {
    // Keys are CRLF-terminated lines; `more` must bring its own trailing "\r\n", as every caller's
    // value does.
    cluster.WriteFile(kFileLoc,
                      "Temporary path=C:\\Temp\r\nSTATUS=" + std::string(kStatusDatabank) +
                          "\r\nZELC PO Input=" + kPoInput + "\r\n" + more);
  }

  std::string Status(const std::string& key) { return cluster.Status(key); }
  std::vector<VezEntry> PoEntries() { return cluster.PoEntries(); }

  // "ZELC" installed at C:\Cluster\ZELC.EXE and not running.
  void InstallZelc() {
    // Without this call ZELC counts as not installed, as the registration test's last check shows,
    // and the run starts nothing.
    cluster.WriteDatabank(
        kStatusDatabank,
        {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "No"}});
  }

  // What "ZELC" does once started: it registers itself as running.
  void ZelcRegisters() {
    std::string text = cluster.ReadFile(kStatusDatabank);
    size_t at = text.find("ZELC running=No");
    // An ASSERT in a void helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of "ZELC running=No", so the whole entry becomes "ZELC running=Yes" and the
    // rest of the databank stays as it was.
    text.replace(at, 15, "ZELC running=Yes");
    cluster.WriteFile(kStatusDatabank, text);
  }

  // Declared before `platform`, which is built from it: members are built in declaration order.
  ClusterSandbox cluster;
  TestPlatform platform{cluster};
};

TEST_F(RelayTest, ForwardsTheCleanedCommandTextAsOneDoEntry) {
  struct Case {
    std::string command_text;
    std::string command_line;
  };
  // An empty text and a bare scheme still forward "DO ". Quotes, a tab and \x01 pass untouched,
  // unlike line breaks.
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
    // Emptied per case so that each case finds exactly its own entry.
    cluster.WriteFile(kPoInput, "");
    platform.SetCommandText(c.command_text);
    RunRelay();
    std::vector<VezEntry> entries = PoEntries();
    ASSERT_EQ(entries.size(), 1u);
    // An entry holds two lines: the SET SOURCE line with the local ID, then the DO line with the
    // cleaned text.
    EXPECT_EQ(entries[0].lines,
              (std::vector<std::string>{std::string("SET SOURCE = ") + kLocalId, c.command_line}));
  }
}

TEST_F(RelayTest, RegistersWithDetailsRetitlesTheWindowAndUnregisters) {
  platform.SetCommandText("zel://open x");
  RunRelay();
  // The caption moves from kInitialCaption to the product title.
  EXPECT_EQ(platform.caption(), "ZEL scheme relay v100");
  // Read after the run, so the unload path has already set it back to No.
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
  // Counts pumps once ZELC has been started; the third one has ZELC register, so the run must wait
  // through at least two pumps with ZELC started but not yet running.
  int pumps_since_start = 0;
  platform.on_pump = [&] {
    note("pump");
    if (!platform.starts().empty() && ++pumps_since_start == 3) ZelcRegisters();
  };

  RunRelay();
  note("end");

  // Four distinct states in order: registered before the start, waiting after one start, the entry
  // written while still registered, then unregistered at the end. No pump sees an entry before
  // ZELC was started.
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

TEST_F(RelayTest, CloseRequestUnregistersAndEndsWithoutForwardingAndSaysSo) {
  const std::string said =
      "Kesta: command not forwarded, the run was ended before it was sent (its window closed, "
      "the session ended, or a signal): open x";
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
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    // A fresh platform per case, so starts, hooks and the close request start anew while the
    // cluster's files carry over.
    TestPlatform run_platform{cluster};
    GuardAgainstEndlessWaits(run_platform);
    run_platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    run_platform.SetCommandText("zel://open x");
    int pumps = 0;
    run_platform.on_pump = [&] {
      // Closes at the first pump seen with the case's start count. With 0 starts that is before
      // ZELC is started. With 1 start it is during the wait, since nothing ever sets "ZELC
      // running" to Yes here.
      if (run_platform.starts().size() == c.starts_before_close && ++pumps == 1) {
        run_platform.RequestClose();
      }
    };
    EXPECT_EQ(RunRelayOn(run_platform), kExitNotForwarded);
    EXPECT_EQ(run_platform.starts().size(), c.starts_before_close);
    EXPECT_EQ(Status("Kesta running"), "No");
    EXPECT_EQ(cluster.ReadFile(kPoInput), "");
    EXPECT_EQ(run_platform.stderr_text(), said + "\n");
    // Log entries have the form "| " + message + CRLF.
    EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log").find("| " + said + "\r\n"),
              std::string::npos);
  }
}

TEST_F(RelayTest, CloseRequestAfterTheCommandWasSentKeepsTheOutcome) {
  platform.SetCommandText("zel://open x");
  // The last pump comes after the entry was written.
  platform.on_pump = [&] {
    if (!PoEntries().empty()) platform.RequestClose();
  };
  // ZELC is not installed here, so the entry is written without a wait. The later close keeps
  // kExitForwarded instead of the not-forwarded default an unsettled run ends with.
  EXPECT_EQ(RunRelayOn(platform), kExitForwarded);
  EXPECT_EQ(PoEntries().size(), 1u);
  EXPECT_EQ(platform.stderr_text(), "");
  EXPECT_EQ(Status("Kesta running"), "No");
}

TEST_F(RelayTest, RefusesACommandTextWithALineBreakAndSaysWhy) {
  struct Case {
    std::string command_text;
    std::string quoted;  // as the log and stderr show it
  };
  // CR and LF show as <CR> and <LF> in the quote, so the stderr line and the log entry stay one
  // line each. A bare "\n" without the scheme is refused too.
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
    // A refused text still leaves "Kesta" unregistered.
    EXPECT_EQ(Status("Kesta running"), "No");
  }
}

TEST_F(RelayTest, QuotesOnlyTheStartOfALongRefusedText) {
  // The cleaned text is 300 'a' and the line break; the quote keeps its first 200 characters and
  // adds "...", so the break itself is never shown.
  platform.SetCommandText("zel://" + std::string(300, 'a') + "\n");
  RunRelay();
  EXPECT_EQ(platform.stderr_text(), "Kesta: command not forwarded, it contains a line break: " +
                                        std::string(200, 'a') + "...\n");
}

TEST_F(RelayTest, ExitStatusSaysWhetherTheCommandWasWrittenWhole) {
  struct Case {
    std::string what;
    bool append_fails;
    AppendResult failure;
    int exit_code;
    std::string log_line;  // "" when the log stays empty
  };
  // The first case never arms a failure, so its failure kind goes unused.
  const std::vector<Case> cases = {
      {"forwarded", false, AppendResult::kFailed, 0, ""},
      {"disk full, undone", true, AppendResult::kFailed, 1,
       "!!! Append to [C:\\Cluster\\PO.in] failed. The file is as it was."},
      {"not a file", true, AppendResult::kNotAFile, 1,
       "!!! Append to [C:\\Cluster\\PO.in] refused: it is not a file."},
      {"cut short", true, AppendResult::kCutShort, 1,
       "!!! Append to [C:\\Cluster\\PO.in] failed partway and could not be undone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.WriteFile(kPoInput, "");
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    TestPlatform run_platform{cluster};
    run_platform.SetProgramPath("C:\\Cluster\\Kesta.exe");
    run_platform.SetCommandText("zel://open x");
    // The registration is done at the first pump: the next append is the
    // command's.
    run_platform.append_failure = c.failure;
    // Armed at the first pump, after the registration's writes, so the one failed append is the
    // relay's write of the command.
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
      // Every kind of failed append gives the same stderr reason; only Database_IO.log tells the
      // kinds apart.
      EXPECT_EQ(run_platform.stderr_text(), said + "\n");
      EXPECT_NE(log.find("| " + said + "\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(Status("Kesta running"), "No");
  }
}

TEST_F(RelayTest, NoPOInputToWriteToFailsTheRunAndSaysWhy) {
  struct Case {
    std::string what;
    std::string file_locations;  // "" for no C:\\FileLoc
    PlatformOp failing;          // kCount_ for none
    std::string reason;
  };
  // A key holding only spaces counts as no key at all.
  const std::vector<Case> cases = {
      {"no key", "Temporary path=C:\\Temp\r\nSTATUS=C:\\Cluster\\STATUS\r\n", PlatformOp::kCount_,
       "C:\\FileLoc names no \"ZELC PO Input\""},
      {"a blank key", "Temporary path=C:\\Temp\r\nZELC PO Input=   \r\n", PlatformOp::kCount_,
       "C:\\FileLoc names no \"ZELC PO Input\""},
      // Nothing can be written either, or the store's set-up would make one.
      {"no file", "", PlatformOp::kAppend, "there is no C:\\FileLoc"},
      {"unreadable", "ZELC PO Input=C:\\Cluster\\PO.in\r\n", PlatformOp::kReadAll,
       "C:\\FileLoc cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file_locations.empty()) {
      cluster.Remove(kFileLoc);
    } else {
      cluster.WriteFile(kFileLoc, c.file_locations);
    }
    cluster.WriteFile(kPoInput, "");
    TestPlatform run_platform{cluster};
    GuardAgainstEndlessWaits(run_platform);
    run_platform.SetCommandText("zel://open x");
    // kCount_ marks no failure; the failing operation is armed before the run starts.
    if (c.failing != PlatformOp::kCount_) run_platform.Fail(c.failing);
    // Each case ends with kExitNotForwarded, not kExitRefused, since the text itself is never
    // judged wrong.
    EXPECT_EQ(RunRelayOn(run_platform), kExitNotForwarded);
    EXPECT_EQ(run_platform.stderr_text(),
              "Kesta: command not forwarded, " + c.reason + ": open x\n");
    EXPECT_EQ(cluster.ReadFile(kPoInput), "");
  }
}

TEST_F(RelayTest, TheCommandPolicyForwardsOnlyListedFirstWords) {
  InstallZelc();  // a refused command starts nothing
  struct Case {
    std::string setting;  // "" for no key
    std::string command_text;
    std::string forwarded;  // the DO line; "" when refused
  };
  const std::string refusal = "\" is not one of \"Kesta allowed commands\" in C:\\FileLoc: ";
  // Listed words match in any letter case ("PRINT") and only as whole words ("opener" is refused).
  // An empty text is refused as well. A missing or blank key allows everything. With decoding off,
  // "%6Fpen" still passes as "open", while the DO line keeps the text as written.
  const std::vector<Case> cases = {
      {"open, print", "zel:open%20x", "DO open%20x"},
      {"open, print", "zel://PRINT%20x", "DO PRINT%20x"},
      {"open, print", "zel:%6Fpen%20x", "DO %6Fpen%20x"},
      {"open, print", "zel:delete%20all", ""},
      {"open, print", "zel:opener", ""},
      {"open, print", "zel:", ""},
      {"", "zel:delete%20all", "DO delete%20all"},
      {"   ", "zel:opener", "DO opener"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " / " + c.command_text);
    WriteFileLoc(c.setting.empty() ? "" : "Kesta allowed commands=" + c.setting + "\r\n");
    cluster.WriteFile(kPoInput, "");
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    TestPlatform run_platform{cluster};
    GuardAgainstEndlessWaits(run_platform);
    run_platform.SetCommandText(c.command_text);
    if (!c.forwarded.empty()) {
      // ZELC registers the moment it is started, so forwarded cases end without a long wait.
      run_platform.on_start = [&](const StartRecord&) { ZelcRegisters(); };
      EXPECT_EQ(RunRelayOn(run_platform), kExitForwarded);
      std::vector<VezEntry> entries = PoEntries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].lines[1], c.forwarded);
      // Rewrites the databank with "ZELC running=No" for the next case, since this run's start set
      // it to Yes.
      InstallZelc();
      continue;
    }
    EXPECT_EQ(RunRelayOn(run_platform), kExitRefused);
    EXPECT_EQ(cluster.ReadFile(kPoInput), "");
    EXPECT_TRUE(run_platform.starts().empty());
    const std::string cleaned = CleanCommandText(c.command_text);
    // In these cases the first word ends at the first "%" ("delete" of "delete%20all"). Where
    // there is no "%", npos as the length takes the whole text ("opener").
    const std::string said = "Kesta: command not forwarded, its first word \"" +
                             CleanCommandText(c.command_text).substr(0, cleaned.find('%')) +
                             refusal + cleaned;
    EXPECT_EQ(run_platform.stderr_text(), said + "\n");
    EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log").find("| " + said + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Status("Kesta running"), "No");
  }
}

TEST_F(RelayTest, DecodingForwardsTheDecodedTextOrRefusesIt) {
  struct Case {
    std::string setting;
    std::string command_text;
    int exit_code;
    std::string outcome;  // the DO line, or the reason of the refusal
  };
  // Any letter case of "Yes" turns decoding on; "No" or no key forwards the %XX sequences as they
  // came. UTF-8 é arrives as the single byte E9. Refusals carry the "decoded, " prefix, end with
  // kExitRefused, and quote the cleaned text undecoded.
  const std::vector<Case> cases = {
      {"Yes", "zel:open%20x", 0, "DO open x"},
      {"yes", "zel://print%20report%207", 0, "DO print report 7"},
      {"Yes", "zel:caf%C3%A9", 0, "DO caf\xE9"},
      {"No", "zel:open%20x", 0, "DO open%20x"},
      {"", "zel:open%20x", 0, "DO open%20x"},
      {"Yes", "zel:a%0D%0ADO%20evil", 2, "decoded, it contains a line break"},
      {"Yes", "zel:a%00b", 2, "decoded, it contains a NUL character"},
      {"Yes", "zel:caf%E9", 2, "decoded, it is no UTF-8 text"},
      {"Yes", "zel:%E4%B8%AD", 2, "decoded, it holds characters outside the code page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " / " + c.command_text);
    WriteFileLoc(c.setting.empty() ? "" : "Kesta decodes URLs=" + c.setting + "\r\n");
    cluster.WriteFile(kPoInput, "");
    TestPlatform run_platform{cluster};
    run_platform.SetCommandText(c.command_text);
    EXPECT_EQ(RunRelayOn(run_platform), c.exit_code);
    std::vector<VezEntry> entries = PoEntries();
    if (c.exit_code == 0) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].lines[1], c.outcome);
      EXPECT_EQ(run_platform.stderr_text(), "");
    } else {
      EXPECT_TRUE(entries.empty());
      EXPECT_EQ(run_platform.stderr_text(), "Kesta: command not forwarded, " + c.outcome + ": " +
                                                CleanCommandText(c.command_text) + "\n");
    }
  }
}

// With decoding on, the policy judges the first word of the text forwarded,
// decoded once as it is, never a second time.
TEST_F(RelayTest, ThePolicyJudgesTheDecodedText) {
  struct Case {
    std::string command_text;
    int exit_code;
    std::string forwarded;  // the DO line; "" when nothing may arrive
  };
  const std::vector<Case> cases = {
      {"zel:%6Fpen%20x", kExitForwarded, "DO open x"},
      // Decoded once it is "%6Fpen x": not "open", whatever a second
      // decoding would make of it.
      {"zel:%256Fpen%20x", kExitRefused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_text);
    // Both keys in one C:\FileLoc: decoding on, and "open" the only allowed first word.
    WriteFileLoc("Kesta decodes URLs=Yes\r\nKesta allowed commands=open\r\n");
    cluster.WriteFile(kPoInput, "");
    TestPlatform run_platform{cluster};
    run_platform.SetCommandText(c.command_text);
    EXPECT_EQ(RunRelayOn(run_platform), c.exit_code);
    if (c.forwarded.empty()) {
      EXPECT_TRUE(PoEntries().empty());
    } else {
      ASSERT_EQ(PoEntries().size(), 1u);
      EXPECT_EQ(PoEntries()[0].lines[1], c.forwarded);
    }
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
  // No fake sleep at all: the run never waited on the lock.
  EXPECT_EQ(platform.slept_ms(), 0);
  // The run leaves the lock file where it was.
  EXPECT_TRUE(cluster.Exists("C:\\Temp\\DSP.Root.FileLoc.TMP"));
}

}  // namespace
}  // namespace zel
