// The literal peer reads and writes databanks as the other programs of the
// cluster do: its swap file names, the files at each step of a rewrite, the
// methods of a write, what a rewrite drops, the removal of an empty entry,
// the swap file's time-out and the set-up's temporary folder. It runs as a
// real process on a test drive, held at steps of its run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/cluster_sandbox.h"
#include "testing/peer_process.h"
#include "testing/processes.h"

namespace zel {
namespace {

// The databank of most cases; its swap file in C:\Temp is DSP.Cluster.RACE.TMP, from its last
// folder name and its file name.
constexpr char kRace[] = "C:\\Cluster\\RACE";
// The I/O log sits in the peer's program folder, here C:\Cluster.
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";

// The names in a folder of the drive.
std::set<std::string> FilesIn(const TempPrefix& drive, const std::string& windows_folder) {
  // A set, so the order on disk does not matter; folders are listed as well as files.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(drive.HostPath(windows_folder))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each test gets its own sandboxed cluster drive.
class LiteralPeerTest : public ::testing::Test {
 protected:
  ClusterSandbox cluster;
};

// Where a text stands for a missing file.
constexpr const char* kMissing = nullptr;

// A file's bytes, or kMissing.
std::string Describe(const char* contents) { return contents ? contents : "(missing)"; }

TEST_F(LiteralPeerTest, NamesTheSwapFileFromTheDatabankNameAsGiven) {
  struct Case {
    const char* what;
    const char* temporary_path;
    const char* program;          // where the peer runs from
    const char* working_folder;   // where it starts
    const char* databank;         // the file the name resolves to
    const char* same_name_there;  // a file in the working folder; "" for none
    const char* name;             // as given
    const char* swap;             // in the temporary folder
    const char* rebuilt_as;       // the databank's file name after the rewrite
  };
  // The swap name takes the last folder of the name as given ("Cluster", ".", or "Root" when that
  // is empty or missing, as in "C:\Temp\\STATUS" and "C:/Cluster/RACE" with no backslash), and the
  // file's name on disk as found from the working folder: "Race" when C:\Cluster holds it, "" when
  // C:\Work holds none.
  const Case cases[] = {
      {"a full path", "C:\\Temp", kPeerProgram, "C:\\Cluster", kRace, "", kRace,
       "DSP.Cluster.RACE.TMP", "RACE"},
      {"a relative name, from the program's folder", "C:\\Temp", kPeerProgram, "C:\\Cluster", kRace,
       "", "RACE", "DSP.Root.RACE.TMP", "RACE"},
      {"a \".\" folder", "C:\\Temp", kPeerProgram, "C:\\Cluster", kRace, "", "C:\\Cluster\\.\\RACE",
       "DSP...RACE.TMP", "RACE"},
      {"slashes", "C:\\Temp", kPeerProgram, "C:\\Cluster", kRace, "", "C:/Cluster/RACE",
       "DSP.Root.RACE.TMP", "RACE"},
      {"other letter case", "C:\\Temp", kPeerProgram, "C:\\Cluster", kRace, "", "c:\\cluster\\race",
       "DSP.cluster.RACE.TMP", "race"},
      {"a doubled separator", "C:\\Temp\\", kPeerProgram, "C:\\Cluster", "C:\\Temp\\STATUS", "",
       "C:\\Temp\\\\STATUS", "DSP.Root.STATUS.TMP", "STATUS"},
      {"the file-location databank", "C:\\Temp", kPeerProgram, "C:\\Cluster", kFileLoc, "",
       kFileLoc, "DSP.Root.FileLoc.TMP", "FileLoc"},
      {"a relative name, its file found in the current folder", "C:\\Temp", "C:\\Tools\\peer",
       "C:\\Cluster", "C:\\Tools\\RACE", "Race", "RACE", "DSP.Root.Race.TMP", "RACE"},
      {"a relative name that the current folder lacks", "C:\\Temp", "C:\\Tools\\peer", "C:\\Work",
       "C:\\Tools\\RACE", "", "RACE", "DSP.Root..TMP", "RACE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClusterSandbox drive;
    // The working folder of the last case, which holds no RACE.
    drive.MakeFolder("C:\\Work");
    drive.WriteFile(kFileLoc, std::string("Temporary path=") + c.temporary_path + "\r\nk=1\r\n");
    const std::string databank = c.databank;
    // The file-location case works on C:\FileLoc itself, whose k=1 was written just above.
    if (databank != kFileLoc) drive.WriteFile(databank, "k=1\r\nother=2\r\n");
    const std::string before = drive.ReadFile(databank);
    std::string after = before;
    // The expected result drops the first k=1 line: "k=1\r\nother=2\r\n" becomes "other=2\r\n".
    after.erase(after.find("k=1\r\n"), 5);
    if (*c.same_name_there != '\0') {
      drive.WriteFile(std::string(c.working_folder) + "\\" + c.same_name_there, "x=1\r\n");
    }

    PeerOptions options;
    // Held after the databank moved onto its swap file, so the swap's name and bytes can be
    // checked.
    options.stop_at = {"moved"};
    options.program = c.program;
    options.working_folder = c.working_folder;
    PeerProcess peer(drive, {"remove", c.name, "k"}, options);
    ASSERT_TRUE(peer.WaitForStop("moved"));
    const std::string swap = std::string(kTempFolder) + "\\" + c.swap;
    // Only the swap is in the temporary folder; in the STATUS case the databank lived there and
    // has moved onto it.
    EXPECT_EQ(FilesIn(drive, kTempFolder), std::set<std::string>{c.swap});
    EXPECT_EQ(drive.ReadFile(swap), before);
    EXPECT_FALSE(drive.Exists(databank));
    peer.Continue();
    EXPECT_EQ(peer.WaitForExit(), 0);

    EXPECT_FALSE(drive.Exists(swap));
    // The rebuilt file is read in the databank's folder under rebuilt_as: for the name given as
    // c:\cluster\race that is race, the letter case of the name as given.
    const std::string rebuilt = databank.substr(0, databank.rfind('\\') + 1) + c.rebuilt_as;
    EXPECT_EQ(drive.ReadFile(rebuilt), after);
  }
}

TEST_F(LiteralPeerTest, ARewriteHeldAtEachStepShowsTheFilesOfThatStep) {
  const std::string before = "a=1\r\nk=short\r\nb=2\r\n";
  const std::string swap = "C:\\Temp\\DSP.Cluster.RACE.TMP";
  struct Step {
    const char* step;
    const char* databank;
    const char* swap;
  };
  // The swap is missing until the move, the new databank starts empty, kept lines arrive one by
  // one with k=short dropped, and the new entry comes last, since its value is longer than "short"
  // and cannot be inscribed.
  const Step steps[] = {
      {"swap-free", before.c_str(), kMissing},
      {"moved", kMissing, before.c_str()},
      {"created", "", before.c_str()},
      {"line:1", "a=1\r\n", before.c_str()},
      {"line:2", "a=1\r\nb=2\r\n", before.c_str()},
      {"rebuilt", "a=1\r\nb=2\r\n", before.c_str()},
      {"entry", "a=1\r\nb=2\r\nk=a much longer value\r\n", before.c_str()},
  };
  cluster.WriteFile(kRace, before);
  PeerOptions options;
  // Every step is asked for at once; the loop below meets them in the order of the run.
  for (const Step& s : steps) options.stop_at.push_back(s.step);
  PeerProcess peer(cluster, {"set", kRace, "k", "a much longer value"}, options);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.step);
    ASSERT_TRUE(peer.WaitForStop(s.step));
    // Describe turns kMissing into "(missing)", so a missing file and an empty one compare
    // differently.
    EXPECT_EQ(cluster.Exists(kRace) ? cluster.ReadFile(kRace) : "(missing)", Describe(s.databank));
    EXPECT_EQ(cluster.Exists(swap) ? cluster.ReadFile(swap) : "(missing)", Describe(s.swap));
    peer.Continue();
  }
  EXPECT_EQ(peer.WaitForExit(), 0);
  EXPECT_EQ(cluster.ReadFile(kRace), "a=1\r\nb=2\r\nk=a much longer value\r\n");
  EXPECT_FALSE(cluster.Exists(swap));
}

TEST_F(LiteralPeerTest, SetTouchesTheFileAsLittleAsItCan) {
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::string> command;
    const char* after;
  };
  // " k " and " v " are trimmed; an append goes right after a last line without CR LF; "xy"
  // inscribed in the six bytes of "abcdef" leaves four spaces, which later fit "abcdef" again;
  // "ab" is too narrow for "abcdef", so the rewrite puts the entry last; "x" inscribed over "abc"
  // leaves K=zzz; "  " trims to empty and removes the key.
  const Case cases[] = {
      {"a missing file is created", kMissing, {"set", kRace, " k ", " v "}, "k=v\r\n"},
      {"removing from a missing file makes none", kMissing, {"remove", kRace, "k"}, kMissing},
      {"a new key is appended", "a=1\r\n", {"set", kRace, "k", "v"}, "a=1\r\nk=v\r\n"},
      {"an append does not end the last line first", "a=1", {"set", kRace, "k", "v"}, "a=1k=v\r\n"},
      {"a value that fits is inscribed",
       "k=old\r\nb=2\r\n",
       {"set", kRace, "K", "ABC"},
       "k=ABC\r\nb=2\r\n"},
      {"a shorter value is padded", "k=abcdef\r\n", {"set", kRace, "k", "xy"}, "k=xy    \r\n"},
      {"the padding is room for later",
       "k=xy    \r\n",
       {"set", kRace, "k", "abcdef"},
       "k=abcdef\r\n"},
      {"a value held in another letter case is left",
       "k=ABC\r\n",
       {"set", kRace, "k", "abc"},
       "k=ABC\r\n"},
      {"a longer value is rewritten last",
       "k=ab\r\nb=2\r\n",
       {"set", kRace, "k", "abcdef"},
       "b=2\r\nk=abcdef\r\n"},
      {"only the first entry is inscribed",
       "k=abc\r\nK=zzz\r\n",
       {"set", kRace, "k", "x"},
       "k=x  \r\nK=zzz\r\n"},
      {"a rewrite drops every entry", "k=a\r\nK=zzz\r\n", {"set", kRace, "k", "xyz"}, "k=xyz\r\n"},
      {"a line without \"=\" is no entry",
       "k\r\nk=1\r\n",
       {"set", kRace, "k", "2"},
       "k\r\nk=2\r\n"},
      {"an empty value removes", "a=1\r\nk=1\r\n", {"set", kRace, "k", "  "}, "a=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      cluster.WriteFile(kRace, c.before);
    } else {
      cluster.Remove(kRace);
    }
    EXPECT_EQ(RunPeer(cluster, c.command).status, 0);
    EXPECT_EQ(cluster.Exists(kRace) ? cluster.ReadFile(kRace) : "(missing)", Describe(c.after));
    // No swap file is left behind, whichever way the set went.
    EXPECT_EQ(FilesIn(cluster, kTempFolder), std::set<std::string>{});
  }
}

// The write and pwrite64 calls that strace saw in `trace`: "pwrite64 offset:bytes" each.
std::vector<std::string> ByteWrites(const std::string& trace) {
  // Captures the call's name, its quoted bytes and, for pwrite64, its offset; a write has no
  // offset, so it shows as "write :bytes".
  static const std::regex kCall(R"re((\w+)\(\d+, "([^"]*)", \d+(?:, (\d+))?\))re");
  std::vector<std::string> writes;
  std::ifstream in(trace);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    // regex_search skips whatever strace puts before the call, such as the process id that -f
    // adds.
    if (std::regex_search(line, match, kCall)) {
      writes.push_back(match[1].str() + " " + match[3].str() + ":" + match[2].str());
    }
  }
  return writes;
}

TEST_F(LiteralPeerTest, AnInscriptionWritesOnlyTheBytesThatDiffer) {
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  // The value's bytes are 10 to 15 of the file (from 0): "abcdef" becomes
  // "aXc" padded to "aXc   ".
  cluster.WriteFile(kRace, "a=1\r\nkey=abcdef\r\n");
  const std::string trace = cluster.prefix() + "/trace.txt";
  // strace follows child processes and records only write and pwrite64 calls into the trace file.
  std::vector<std::string> argv = {
      FindInPath("strace"), "-f",  "-qq", "-o",  trace, "-e", "trace=write,pwrite64",
      InstallPeer(cluster), "set", kRace, "KEY", "aXc"};
  // LeakSanitizer cannot work in a traced process (the sanitizer build).
  EXPECT_EQ(WaitForExit(StartProgram(cluster, argv, {{"ASAN_OPTIONS", "detect_leaks=0"}}),
                        kPeerBoundSeconds),
            0);
  EXPECT_EQ(cluster.ReadFile(kRace), "a=1\r\nkey=aXc   \r\n");
  // Counting from 0 the value starts at offset 9: 'a' (9) and 'c' (11) already match, so only 'X'
  // at 10 and a space each at 12, 13 and 14 are written, one byte per call, and nothing else is
  // written.
  EXPECT_EQ(ByteWrites(trace), (std::vector<std::string>{"pwrite64 10:X", "pwrite64 12: ",
                                                         "pwrite64 13: ", "pwrite64 14: "}));
}

TEST_F(LiteralPeerTest, ARewriteDropsWhatTheLineRulesDrop) {
  // Dropped here: lines blank or only spaces, lines with nothing before "=", entries whose text,
  // trailing spaces aside, ends in "=", and both entries of k in any letter case.
  const std::string before =
      "foreign line without equals\r\n"
      "\r\n"
      "    \r\n"
      "=no key\r\n"
      "   = no key either\r\n"
      "empty=\r\n"
      "spaced empty =   \r\n"
      "base64=YWJj=\r\n"
      "a=b=\r\n"
      "K=first\r\n"
      "keep = spaced value   \r\n"
      "k=second\r\n"
      "tab\t=\tvalue\t\r\n"
      "last=line without CR LF";
  // Kept lines are copied byte for byte, their spaces and tabs untouched; only the last line gains
  // CR LF.
  const std::string kept =
      "foreign line without equals\r\n"
      "keep = spaced value   \r\n"
      "tab\t=\tvalue\t\r\n"
      "last=line without CR LF\r\n";
  struct Case {
    std::vector<std::string> command;
    std::string after;
  };
  const Case cases[] = {
      {{"remove", kRace, "k"}, kept},
      {{"set", kRace, "k", "longer than first"}, kept + "k=longer than first\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0]);
    cluster.WriteFile(kRace, before);
    EXPECT_EQ(RunPeer(cluster, c.command).status, 0);
    EXPECT_EQ(cluster.ReadFile(kRace), c.after);
  }
}

TEST_F(LiteralPeerTest, AQueryReadsTheFirstEntryAndRemovesAnEmptyOne) {
  struct Case {
    const char* what;
    const char* before;
    const char* key;
    const char* output;
    const char* after;
  };
  // The value is all after the first "=", so "a=b=c" answers "b=c"; k and K match and the first
  // counts; key and value are trimmed; only the empty entry k=   leaves the file (x stays). Output
  // ends in "\n" even when empty.
  const Case cases[] = {
      {"a value with \"=\"", "a=b=c\r\n", "a", "b=c\n", "a=b=c\r\n"},
      {"the first of two", "k=1\r\nK=2\r\n", "K", "1\n", "k=1\r\nK=2\r\n"},
      {"spaces and letter case", "  Key = Value  \r\n", " KEY ", "Value\n", "  Key = Value  \r\n"},
      {"a missing key", "a=1\r\n", "k", "\n", "a=1\r\n"},
      {"an empty file", "", "k", "\n", ""},
      {"an empty entry", "a=1\r\nk=   \r\nx\r\nb=2\r\n", "k", "\n", "a=1\r\nx\r\nb=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.WriteFile(kRace, c.before);
    PeerResult result = RunPeer(cluster, {"query", kRace, c.key});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.output);
    // A query that finds a value leaves the file byte for byte.
    EXPECT_EQ(cluster.ReadFile(kRace), c.after);
  }

  // The empty entry goes by a rewrite, under the swap file.
  cluster.WriteFile(kRace, "k=\r\n");
  PeerOptions options;
  options.stop_at = {"moved"};
  PeerProcess peer(cluster, {"query", kRace, "k"}, options);
  ASSERT_TRUE(peer.WaitForStop("moved"));
  // The swap holds the databank as it was, so removing an empty entry is a full rewrite.
  EXPECT_EQ(cluster.ReadFile("C:\\Temp\\DSP.Cluster.RACE.TMP"), "k=\r\n");
  peer.Continue();
  EXPECT_EQ(peer.WaitForExit(), 0);
  EXPECT_EQ(cluster.ReadFile(kRace), "");
}

TEST_F(LiteralPeerTest, AStaleSwapFileIsRemovedAfterTheTimeOutAndLogged) {
  const std::string swap = "C:\\Temp\\DSP.Cluster.RACE.TMP";
  const std::string before = "a=1\r\nk=short\r\nb=2\r\n";

  // Its owner removes it in time: the writer waits, then goes on.
  cluster.WriteFile(kRace, before);
  // An empty file at the swap path stands for another writer's rewrite in progress.
  cluster.WriteFile(swap, "");
  PeerOptions patient;
  patient.stop_at = {"waiting"};
  // Ten minutes, so the held waiter cannot time out.
  patient.swap_timeout_ms = 600000;
  PeerProcess waiter(cluster, {"remove", kRace, "k"}, patient);
  ASSERT_TRUE(waiter.WaitForStop("waiting"));
  // The swap goes while the waiter is held, so after Continue it finds the path free.
  cluster.Remove(swap);
  waiter.Continue();
  EXPECT_EQ(waiter.WaitForExit(), 0);
  EXPECT_EQ(cluster.ReadFile(kRace), "a=1\r\nb=2\r\n");
  // No time-out, so no log.
  EXPECT_FALSE(cluster.Exists(kLog));

  // A writer killed in its rewrite leaves its swap file, holding the
  // databank as it was; the next writer removes it after the time-out, and
  // rewrites what the killed one had written so far: b=2 is lost.
  cluster.WriteFile(kRace, before);
  PeerOptions held;
  held.stop_at = {"line:1"};
  PeerProcess killed(cluster, {"set", kRace, "k", "a much longer value"}, held);
  ASSERT_TRUE(killed.WaitForStop("line:1"));
  // Killed after the first kept line: the databank holds only a=1 and the swap keeps the original.
  killed.Kill();
  EXPECT_EQ(cluster.ReadFile(swap), before);
  PeerOptions hasty;
  // 200 ms, so the next writer soon removes the stale swap and rewrites the partial databank.
  hasty.swap_timeout_ms = 200;
  EXPECT_EQ(RunPeer(cluster, {"remove", kRace, "k"}, hasty).status, 0);
  EXPECT_FALSE(cluster.Exists(swap));
  EXPECT_EQ(cluster.ReadFile(kRace), "a=1\r\n");
  // The whole log must be exactly one line: date and time, an optional fraction of one to seven
  // significant digits after any zeros, "| ", the message naming the swap path, CR LF.
  static const std::regex kLine(
      R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?\| !!! Swap conflict \[C:\\Temp\\DSP\.Cluster\.RACE\.TMP\] TIMEOUT\. File removed\.\r\n)");
  const std::string log = cluster.ReadFile(kLog);
  EXPECT_TRUE(std::regex_match(log, kLine)) << log;
}

TEST_F(LiteralPeerTest, TheSetUpTakesTheTemporaryFolderAndStoresIt) {
  struct Case {
    const char* what;
    const char* file_loc;
    EnvChanges env;
    const char* temp_dir;
    const char* file_loc_after;
  };
  // ZEL, TEMP and TMP all set; cases below unset those that must not be taken.
  const EnvChanges all = {{"ZEL", "C:\\Zel"}, {"TEMP", "C:\\T1"}, {"TMP", "C:\\T2"}};
  // Cases follow the search: a stored Temporary path wins and the file stays as it is; otherwise
  // the first set of ZEL, TEMP and TMP, or at last the program's folder, is appended to
  // C:\FileLoc.
  const Case cases[] = {
      {"from C:\\FileLoc", "Temporary path=C:\\Temp\r\n", all, "C:\\Temp",
       "Temporary path=C:\\Temp\r\n"},
      {"from ZEL", "a=1\r\n", all, "C:\\Zel", "a=1\r\nTemporary path=C:\\Zel\r\n"},
      {"from TEMP",
       "",
       {{"ZEL", kUnset}, {"TEMP", "C:\\T1"}, {"TMP", "C:\\T2"}},
       "C:\\T1",
       "Temporary path=C:\\T1\r\n"},
      {"from TMP",
       "",
       {{"ZEL", kUnset}, {"TEMP", kUnset}, {"TMP", "C:\\T2"}},
       "C:\\T2",
       "Temporary path=C:\\T2\r\n"},
      {"the program's folder",
       "",
       {{"ZEL", kUnset}, {"TEMP", kUnset}, {"TMP", kUnset}},
       "C:\\Cluster",
       "Temporary path=C:\\Cluster\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each candidate folder exists, so the swap can be made in whichever is chosen.
    for (const char* folder : {"C:\\Zel", "C:\\T1", "C:\\T2"}) cluster.MakeFolder(folder);
    cluster.WriteFile(kFileLoc, c.file_loc);
    cluster.WriteFile(kRace, "k=1\r\n");
    PeerOptions options;
    options.stop_at = {"moved"};
    options.env = c.env;
    PeerProcess peer(cluster, {"remove", kRace, "k"}, options);
    ASSERT_TRUE(peer.WaitForStop("moved"));
    // The swap file turns up in the chosen folder.
    EXPECT_EQ(cluster.ReadFile(std::string(c.temp_dir) + "\\DSP.Cluster.RACE.TMP"), "k=1\r\n");
    peer.Continue();
    EXPECT_EQ(peer.WaitForExit(), 0);
    EXPECT_EQ(cluster.ReadFile(kFileLoc), c.file_loc_after);
  }

  // An empty "Temporary path" is removed by the set-up's own query, which
  // rewrites "C:\FileLoc" before there is a temporary folder: its swap
  // file goes to the root of the current drive.
  cluster.WriteFile(kFileLoc, "Temporary path=\r\nSTATUS=x\r\n");
  PeerOptions options;
  options.stop_at = {"moved"};
  options.env = all;
  // A query of RACE is enough, as the set-up runs on the first name resolved.
  PeerProcess peer(cluster, {"query", kRace, "k"}, options);
  ASSERT_TRUE(peer.WaitForStop("moved"));
  EXPECT_EQ(cluster.ReadFile("C:\\DSP.Root.FileLoc.TMP"), "Temporary path=\r\nSTATUS=x\r\n");
  peer.Continue();
  EXPECT_EQ(peer.WaitForExit(), 0);
  // The empty entry is removed first, then ZEL's folder is stored after STATUS=x.
  EXPECT_EQ(cluster.ReadFile(kFileLoc), "STATUS=x\r\nTemporary path=C:\\Zel\r\n");
  EXPECT_FALSE(cluster.Exists("C:\\DSP.Root.FileLoc.TMP"));
}

}  // namespace
}  // namespace zel
