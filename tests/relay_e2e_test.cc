// The real kesta program against a throw-away cluster, with real processes:
// the stand-in ZELC (and Mendra) that kesta starts, signals that end a wait,
// and many relays at once.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/cluster_sandbox.h"
#include "testing/processes.h"
#include "testing/small_disk.h"

namespace zel {
namespace {

constexpr char kKesta[] = "C:\\Cluster\\Kesta";
constexpr int kRunBoundSeconds = 120;  // a hang ends the test instead of CTest's timeout

class RelayEndToEndTest : public ::testing::Test {
 protected:
  RelayEndToEndTest() {
    // Each test gets a fresh fixture, so each one starts from a new sandbox with the built kesta
    // installed at kKesta.
    cluster.InstallProgram(BinDir() + "/kesta", kKesta);
    // Points ZEL_BANK at the zel-bank built beside this test, inside the environment every started
    // kesta receives.
    env["ZEL_BANK"] = BinDir() + "/zel-bank";
    env["ZEL"] = kUnset;
  }

  pid_t StartKesta(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cluster.HostPath(kKesta)};
    argv.insert(argv.end(), args.begin(), args.end());
    // Starts kesta without waiting for it. Its standard error goes to one host file that each
    // start writes again, so KestaStderr shows the latest run.
    return StartProgram(cluster, argv, env, stderr_path());
  }

  // Runs kesta to its end; its exit status.
  int RunKesta(const std::vector<std::string>& args) {
    // WaitForExit bounds each run by kRunBoundSeconds.
    return WaitForExit(StartKesta(args), kRunBoundSeconds);
  }

  std::string stderr_path() const { return cluster.prefix() + "/kesta.stderr"; }
  std::string KestaStderr() const { return ReadHostFile(stderr_path()); }

  // Installs the stand-in under `name` ("ZELC", "Mendra") in C:\Cluster.
  void InstallStandIn(const std::string& name) {
    cluster.InstallProgram(std::string(ZEL_SOURCE_DIR) + "/tests/stand_in_zelc.sh",
                           std::string(kClusterFolder) + "\\" + name);
  }

  // How often the stand-in `name` was started.
  int Starts(const std::string& name) {
    // Counts line ends, one line per start: a log of "a\nb\n" gives 2, and a last line without
    // "\n" is not counted.
    std::string log = cluster.ReadFile(std::string(kClusterFolder) + "\\" + name + ".starts");
    int lines = 0;
    for (char c : log) lines += c == '\n';
    return lines;
  }

  std::string Status(const std::string& key) { return cluster.Status(key); }
  std::vector<VezEntry> PoEntries() { return cluster.PoEntries(); }

  // Every line of the STATUS databank is an entry and no key appears twice.
  void ExpectStatusWellFormed() {
    std::string problems;
    // ParseDatabank describes any malformed lines in `problems`, and a well-formed file leaves it
    // empty.
    DatabankEntries entries = ParseDatabank(cluster.ReadFile(kStatusDatabank), &problems);
    EXPECT_EQ(problems, "");
    std::set<std::string> keys;
    for (const auto& [key, value] : entries) {
      // insert reports false in .second when the key is already in the set, which flags a
      // duplicate.
      EXPECT_TRUE(keys.insert(key).second) << "key twice: " << key;
    }
  }

  // Kesta run with "ZELC PO Input" naming `po_input`, which cannot take the
  // entry: the run fails and says why, its log says what the append met
  // (`log_line`), and it still unregisters.
  void ExpectTheEntryRefused(const std::string& po_input, const std::string& log_line) {
    // This rewrites C:\FileLoc, so the PO input path given here is the only one kesta can use.
    cluster.WriteDatabank(kFileLoc, {{"Temporary path", kTempFolder},
                                     {"STATUS", kStatusDatabank},
                                     {"ZELC PO Input", po_input}});
    // The log is removed first, so the search below finds only lines from this run.
    cluster.Remove("C:\\Cluster\\Database_IO.log");
    EXPECT_EQ(RunKesta({"zel://open x"}), 1);
    EXPECT_EQ(KestaStderr(),
              "Kesta: command not forwarded, it could not be written whole to ZELC's PO input "
              "(Database_IO.log says why): open x\n");
    const std::string log = cluster.ReadFile("C:\\Cluster\\Database_IO.log");
    EXPECT_NE(log.find(log_line), std::string::npos) << log;
    EXPECT_EQ(Status("Kesta running"), "No");
  }

  // These are the lines expected after an entry's header: the source line with kLocalId, then the
  // command.
  static std::vector<std::string> Forwarded(const std::string& command) {
    return {std::string("SET SOURCE = ") + kLocalId, command};
  }

  ClusterSandbox cluster;
  EnvChanges env;
};

TEST_F(RelayEndToEndTest, ZelcRunningForwardsTheArgumentsAsOneCommand) {
  cluster.WriteDatabank(
      kStatusDatabank,
      {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "Yes"}});
  InstallStandIn("ZELC");
  struct Case {
    std::vector<std::string> args;
    std::string command;
  };
  const std::vector<Case> cases = {
      {{"zel://open x"}, "DO open x"},
      {{"zel://open", "x"}, "DO open x"},  // arguments joined by single spaces
      {{"--help"}, "DO --help"},           // no options of its own
      {{}, "DO "},
      {{"zel://caf\xC3\xA9"}, "DO caf\xE9"},  // UTF-8 in, Windows-1252 in the file
  };
  // Expected entries are kept in run order, so the comparison also checks that each run appends
  // after the one before.
  std::vector<std::vector<std::string>> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(RunKesta(c.args), 0);
    expected.push_back(Forwarded(c.command));
  }
  std::vector<std::vector<std::string>> forwarded;
  for (const VezEntry& entry : PoEntries()) forwarded.push_back(entry.lines);
  EXPECT_EQ(forwarded, expected);
  EXPECT_EQ(Starts("ZELC"), 0);
  EXPECT_EQ(Status("Kesta running"), "No");
  EXPECT_EQ(Status("Kesta path"), "C:\\Cluster\\Kesta.EXE");
  EXPECT_EQ(Status("Kesta ID"), "ZEL scheme relay v100");
  EXPECT_EQ(KestaStderr(), "");
}

TEST_F(RelayEndToEndTest, ZelcInstalledStartsItWaitsForItAndForwards) {
  InstallStandIn("ZELC");
  // The install run gets the env before STAND_IN_DELAY is set, so only the start that kesta makes
  // is delayed.
  ASSERT_EQ(
      WaitForExit(StartProgram(cluster, {cluster.HostPath("C:\\Cluster\\ZELC"), "install"}, env),
                  kRunBoundSeconds),
      0);
  ASSERT_EQ(Status("ZELC path"), "C:\\Cluster\\ZELC.EXE");
  ASSERT_EQ(Status("ZELC running"), "No");
  env["STAND_IN_DELAY"] = "2";

  // A success here means kesta waited for the delayed ZELC to register before it forwarded.
  EXPECT_EQ(RunKesta({"zel://open x"}), 0);

  EXPECT_EQ(Starts("ZELC"), 1);
  EXPECT_EQ(Status("ZELC running"), "Yes");
  std::vector<VezEntry> entries = PoEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, Forwarded("DO open x"));
  EXPECT_EQ(Status("Kesta running"), "No");
}

TEST_F(RelayEndToEndTest, ZelcNotInstalledForwardsAtOnce) {
  EXPECT_EQ(RunKesta({"zel://open x"}), 0);
  std::vector<VezEntry> entries = PoEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, Forwarded("DO open x"));
  EXPECT_EQ(Status("ZELC path"), "");
  EXPECT_EQ(Status("Kesta running"), "No");
}

TEST_F(RelayEndToEndTest, NoPoInputFailsTheRunSaysWhyAndStillUnregisters) {
  // C:\FileLoc is rewritten without a "ZELC PO Input" key.
  cluster.WriteDatabank(kFileLoc, {{"Temporary path", kTempFolder}, {"STATUS", kStatusDatabank}});
  EXPECT_EQ(RunKesta({"zel://open x"}), 1);
  EXPECT_FALSE(cluster.Exists(kPoInput));
  const std::string reason =
      "Kesta: command not forwarded, C:\\FileLoc names no \"ZELC PO Input\": open x";
  EXPECT_EQ(KestaStderr(), reason + "\n");
  // The same reason reaches the log as a line starting with "| " and ending with CR LF.
  EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log").find("| " + reason + "\r\n"),
            std::string::npos);
  EXPECT_EQ(Status("Kesta running"), "No");
}

TEST_F(RelayEndToEndTest, NoClusterWhereWineprefixPointsFailsTheRunAndSaysWhy) {
  // A prefix without drive C (WINEPREFIX names the wrong one, say): nothing
  // of the cluster is there, nor can anything be written there.
  ASSERT_EQ(unlink((cluster.prefix() + "/dosdevices/c:").c_str()), 0);
  // With drive C gone, TEMP gives kesta a writable place for its registration.
  env["TEMP"] = cluster.prefix();  // where the registration goes instead
  EXPECT_EQ(RunKesta({"zel://open x"}), 1);
  EXPECT_EQ(KestaStderr(), "Kesta: command not forwarded, there is no C:\\FileLoc: open x\n");
}

TEST_F(RelayEndToEndTest, ALineBreakInTheCommandIsRefusedAndLogged) {
  struct Case {
    const char* text;
    const char* quoted;  // as the refusal shows it
  };
  const Case cases[] = {
      {"zel://open x\r\nSENDTO [10.9.9.9] format c:", "open x<CR><LF>SENDTO [10.9.9.9] format c:"},
      {"zel://open x\r\nSET SOURCE = 10.9.9.9", "open x<CR><LF>SET SOURCE = 10.9.9.9"},
      {"zel://a\nSENDTO [10.9.9.9] b", "a<LF>SENDTO [10.9.9.9] b"},
      {"zel://a\rb", "a<CR>b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    // Clearing the log each case means the search below cannot match an earlier case's line.
    cluster.Remove("C:\\Cluster\\Database_IO.log");
    // Exit status 2 marks a refused command. Exit 1 marks a command that could not be sent.
    EXPECT_EQ(RunKesta({c.text}), 2);  // refused
    // A refused command never creates the PO input.
    EXPECT_FALSE(cluster.Exists(kPoInput));
    const std::string reason =
        std::string("Kesta: command not forwarded, it contains a line break: ") + c.quoted;
    EXPECT_EQ(KestaStderr(), reason + "\n");
    EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log").find("| " + reason + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Status("Kesta running"), "No");
  }
}

TEST_F(RelayEndToEndTest, ThePolicyOfFileLocSaysWhichLinksAreForwarded) {
  struct Case {
    std::string setting;  // "" for no key
    std::string link;
    int exit_code;
    std::string forwarded;  // the DO line; "" when nothing may arrive
  };
  // Under "open, print", "PRINT" passes and "opener" is refused, so a whole first word is matched
  // regardless of case. With no key, every command is forwarded.
  const std::vector<Case> cases = {
      {"open, print", "zel:open%20x", 0, "DO open%20x"},
      {"open, print", "zel://PRINT%20x", 0, "DO PRINT%20x"},
      {"open, print", "zel:delete%20all", 2, ""},
      {"open, print", "zel:opener", 2, ""},
      {"", "zel:delete%20all", 0, "DO delete%20all"},
      {"", "zel:opener", 0, "DO opener"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " / " + c.link);
    DatabankEntries file_locations = {
        {"Temporary path", kTempFolder}, {"STATUS", kStatusDatabank}, {"ZELC PO Input", kPoInput}};
    // An empty setting means no key at all, which is different from a key with an empty value.
    if (!c.setting.empty()) file_locations.push_back({"Kesta allowed commands", c.setting});
    cluster.WriteDatabank(kFileLoc, file_locations);
    // The PO input and the log are emptied each case, so only this case's entry and reason can be
    // found.
    cluster.WriteFile(kPoInput, "");
    cluster.WriteFile("C:\\Cluster\\Database_IO.log", "");
    EXPECT_EQ(RunKesta({c.link}), c.exit_code);
    std::vector<VezEntry> entries = PoEntries();
    if (!c.forwarded.empty()) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].lines, Forwarded(c.forwarded));
      continue;
    }
    EXPECT_TRUE(entries.empty());
    // Takes the first word after "zel:". For "zel:delete%20all", find gives 10, so substr(4, 6) is
    // "delete". For "zel:opener", find returns npos, and the huge count keeps the rest, "opener".
    const std::string word = c.link.substr(4, c.link.find('%') - 4);
    const std::string reason =
        "Kesta: command not forwarded, its first word \"" + word +
        "\" is not one of \"Kesta allowed commands\" in C:\\FileLoc: " + c.link.substr(4);
    EXPECT_EQ(KestaStderr(), reason + "\n");
    EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log").find("| " + reason + "\r\n"),
              std::string::npos);
  }
}

TEST_F(RelayEndToEndTest, DecodingOnForwardsTheDecodedTextAndRefusesAForgedLine) {
  cluster.WriteDatabank(kFileLoc, {{"Temporary path", kTempFolder},
                                   {"STATUS", kStatusDatabank},
                                   {"ZELC PO Input", kPoInput},
                                   {"Kesta decodes URLs", "Yes"}});
  // With decoding on, "%20" becomes a space, so the entry reads "DO open x".
  EXPECT_EQ(RunKesta({"zel:open%20x"}), 0);
  // Decoding gives a CR LF, which is refused. The message quotes the link as given, not the
  // decoded text.
  EXPECT_EQ(RunKesta({"zel:a%0D%0ADO%20evil"}), 2);
  EXPECT_EQ(KestaStderr(),
            "Kesta: command not forwarded, decoded, it contains a line break: "
            "a%0D%0ADO%20evil\n");
  std::vector<VezEntry> entries = PoEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, Forwarded("DO open x"));
}

TEST_F(RelayEndToEndTest, SignalWhileWaitingForZelcUnregistersWithoutForwardingAndSaysSo) {
  InstallStandIn("ZELC");
  env["STAND_IN_NEVER_REGISTERS"] = "1";
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    cluster.WriteDatabank(
        kStatusDatabank,
        {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "No"}});
    // Resetting the starts file lets Starts count only this iteration's start.
    cluster.WriteFile("C:\\Cluster\\ZELC.starts", "");

    pid_t kesta = StartKesta({"zel://open x"});
    // One start means kesta has launched ZELC and is waiting, and it should be registered as
    // running by then.
    ASSERT_TRUE(WaitUntil([&] { return Starts("ZELC") == 1; }, kRunBoundSeconds));
    ASSERT_EQ(Status("Kesta running"), "Yes");
    kill(kesta, signal_number);
    // Exit status 1 with the reason below shows kesta handled the signal itself rather than being
    // killed by it.
    EXPECT_EQ(WaitForExit(kesta, kRunBoundSeconds), 1);  // ended by its own hand, said why
    EXPECT_EQ(KestaStderr(),
              "Kesta: command not forwarded, the run was ended before it was sent (its window "
              "closed, the session ended, or a signal): open x\n");

    EXPECT_EQ(Status("Kesta running"), "No");
    EXPECT_FALSE(cluster.Exists(kPoInput));
    // The start count stays at 1, because kesta does not start ZELC again after the signal.
    EXPECT_EQ(Starts("ZELC"), 1);
  }
}

TEST_F(RelayEndToEndTest, OversizedStatusDatabankWaitsForMendraFirst) {
  InstallStandIn("Mendra");
  DatabankEntries status = {
      {"Local ID", kLocalId}, {"Mendra path", "C:\\Cluster\\Mendra.EXE"}, {"Mendra running", "No"}};
  // The padding values alone are 40 × 800 = 32000 bytes, above the 30720-byte bound asserted next.
  for (int i = 0; i < 40; ++i)
    status.emplace_back("Padding " + std::to_string(i), std::string(800, 'x'));
  cluster.WriteDatabank(kStatusDatabank, status);
  ASSERT_GT(cluster.ReadFile(kStatusDatabank).size(), 30720u);

  // Kesta should start Mendra once, warn that the databank is too big, and still forward.
  EXPECT_EQ(RunKesta({"zel://open x"}), 0);

  EXPECT_EQ(Starts("Mendra"), 1);
  EXPECT_NE(KestaStderr().find("The STATUS databank size has been determined to be too big"),
            std::string::npos)
      << KestaStderr();
  // After Mendra's run the file is within the bound and still well formed, with no duplicate keys.
  EXPECT_LE(cluster.ReadFile(kStatusDatabank).size(), 30720u);
  EXPECT_EQ(Status("Mendra running"), "No");
  ExpectStatusWellFormed();
  std::vector<VezEntry> entries = PoEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, Forwarded("DO open x"));
  EXPECT_EQ(Status("Kesta running"), "No");
}

// Kesta holds its start-up for a Mendra that runs and does not finish; a
// close signal ends that wait, which processes no messages, and then the run:
// kesta unregisters and ends without forwarding, its log saying why it went
// on.
TEST_F(RelayEndToEndTest, SignalWhileWaitingForMendraEndsTheRun) {
  DatabankEntries status = {{"Local ID", kLocalId},
                            {"Mendra path", "C:\\Cluster\\Mendra.EXE"},
                            {"Mendra running", "Yes"}};
  for (int i = 0; i < 40; ++i)
    status.emplace_back("Padding " + std::to_string(i), std::string(800, 'x'));
  cluster.WriteDatabank(kStatusDatabank, status);

  pid_t kesta = StartKesta({"zel://open x"});
  // The warning comes before the wait, after the close handler is set.
  ASSERT_TRUE(WaitUntil([&] { return KestaStderr().find("too big") != std::string::npos; },
                        kRunBoundSeconds));
  kill(kesta, SIGTERM);
  EXPECT_EQ(WaitForExit(kesta, kRunBoundSeconds), 1);  // nothing forwarded

  EXPECT_EQ(Status("Kesta running"), "No");
  // Kesta leaves Mendra's entry as it found it.
  EXPECT_EQ(Status("Mendra running"), "Yes");
  EXPECT_FALSE(cluster.Exists(kPoInput));
  // The log records that the wait ended because of the close request.
  EXPECT_NE(cluster.ReadFile("C:\\Cluster\\Database_IO.log")
                .find("by Mendra no longer waited for: a close request came; going on"),
            std::string::npos);
}

TEST_F(RelayEndToEndTest, TwentyRelaysAtOnceWriteTwentyWholeEntries) {
  cluster.WriteDatabank(
      kStatusDatabank,
      {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "Yes"}});
  constexpr int kRelays = 20;
  std::vector<pid_t> relays;
  // All twenty relays run at once, appending to the same PO input and STATUS databank.
  for (int i = 1; i <= kRelays; ++i)
    relays.push_back(StartKesta({"zel://open " + std::to_string(i)}));
  for (pid_t relay : relays) EXPECT_EQ(WaitForExit(relay, kRunBoundSeconds), 0);

  std::set<std::string> commands;
  for (const VezEntry& entry : PoEntries()) {
    // Exactly two lines per entry shows no two appends interleaved.
    ASSERT_EQ(entry.lines.size(), 2u) << entry.header;
    EXPECT_EQ(entry.lines[0], std::string("SET SOURCE = ") + kLocalId);
    commands.insert(entry.lines[1]);
  }
  std::set<std::string> expected;
  for (int i = 1; i <= kRelays; ++i) expected.insert("DO open " + std::to_string(i));
  // Comparing sets checks that every command arrived once, in whatever order the relays finished.
  EXPECT_EQ(commands, expected);
  ExpectStatusWellFormed();
  EXPECT_EQ(Status("Kesta running"), "No");
}

TEST_F(RelayEndToEndTest, APoInputThatIsNoFileFailsTheRunAndSaysWhy) {
  struct Case {
    const char* what;
    const char* po_input;
  };
  const Case cases[] = {
      {"a pipe", "C:\\Cluster\\Pipe"},
      {"a folder", "C:\\Cluster\\Folder"},
      {"a device", "C:\\Cluster\\COM1"},
  };
  // The pipe and the folder are made before the loop. COM1 is not created, since under Wine it
  // names a device.
  ASSERT_EQ(mkfifo(cluster.HostPath("C:\\Cluster\\Pipe").c_str(), 0644), 0);
  cluster.MakeFolder("C:\\Cluster\\Folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectTheEntryRefused(
        c.po_input, std::string("!!! Append to [") + c.po_input + "] refused: it is not a file.");
  }
  // The refused append must not leave a file called COM1 behind.
  EXPECT_FALSE(cluster.Exists("C:\\Cluster\\COM1"));
}

TEST_F(RelayEndToEndTest, AFullDiskFailsTheRunAndLeavesThePoInputAsItWas) {
  SmallDisk disk(cluster, "C:\\Full", 8);
  // Without root the test is skipped, not failed.
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  // Two pages: the PO input fills one but for 46 bytes, a file the other.
  const std::string earlier(4050, 'e');
  cluster.WriteFile("C:\\Full\\PO.in", earlier);
  cluster.WriteFile("C:\\Full\\filler", std::string(4096, 'x'));
  ExpectTheEntryRefused("C:\\Full\\PO.in",
                        "!!! Append to [C:\\Full\\PO.in] failed. The file is as it was.");
  // Comparing with == avoids printing two 4050-byte strings when the check fails.
  EXPECT_TRUE(cluster.ReadFile("C:\\Full\\PO.in") == earlier) << "the PO input was changed";
}

// Under Wine "C:\Cluster\NUL" is the null device: no registration could ever
// be read back there. Kesta goes on unregistered, forwards the command, and
// its log says once why the STATUS databank was never touched.
TEST_F(RelayEndToEndTest, AStatusDatabankNamedAsADeviceIsRefusedAndTheLogSaysWhy) {
  cluster.WriteDatabank(kFileLoc, {{"Temporary path", kTempFolder},
                                   {"STATUS", "C:\\Cluster\\NUL"},
                                   {"ZELC PO Input", kPoInput}});
  EXPECT_EQ(RunKesta({"zel://open x"}), 0);
  const std::string log = cluster.ReadFile("C:\\Cluster\\Database_IO.log");
  const std::string refusal = "| !!! [C:\\Cluster\\NUL] names a device, not a databank file.";
  const size_t at = log.find(refusal);
  EXPECT_NE(at, std::string::npos) << log;
  // A second search from just past the first match must find nothing, so the refusal is logged
  // only once.
  EXPECT_EQ(log.find(refusal, at + 1), std::string::npos) << log;
  EXPECT_FALSE(cluster.Exists("C:\\Cluster\\NUL"));
  std::vector<VezEntry> entries = PoEntries();
  ASSERT_EQ(entries.size(), 1u);
  // Only the command line is checked, since the source line depends on STATUS, which kesta never
  // read.
  EXPECT_EQ(entries[0].lines.back(), "DO open x");
}

}  // namespace
}  // namespace zel
