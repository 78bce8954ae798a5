// The real zel-bank, killed, stopped, starved of disk space or pointed at a
// pipe: nothing in a databank is lost, nothing is cut, no run hangs.
//
// Kills and stops land at chosen system calls through strace's fault
// injection. After each, what the cluster sees is checked, and the next
// writer writes, through processes of ours run in this one (OurProcess),
// whose fake clocks run through the lock's time-out at once.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "databank/bank_listing.h"
#include "databank/store.h"
#include "testing/cluster_sandbox.h"
#include "testing/our_process.h"
#include "testing/processes.h"
#include "testing/small_disk.h"
#include "testing/test_platform.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\Crash";
constexpr char kSwap[] = "C:\\Temp\\DSP.Cluster.Crash.TMP";
constexpr char kTool[] = "C:\\Cluster\\zel-bank";
constexpr char kLog[] = "C:\\Cluster\\Database_IO.log";
constexpr int kBoundSeconds = 60;

std::map<std::string, std::string> InitialEntries() {
  std::map<std::string, std::string> entries;
  for (int i = 0; i < 40; ++i) entries["entry " + std::to_string(i)] = std::to_string(i * 104729);
  entries["k"] = "ab";
  return entries;
}

class DatabankDurabilityTest : public ::testing::Test {
 protected:
  DatabankDurabilityTest() {
    cluster.InstallProgram(BinDir() + "/zel-bank", kTool);
    cluster.WriteFile("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    cluster.MakeFolder("C:\\Temp");
  }

  void Reset() {
    cluster.Remove(kSwap);
    const std::map<std::string, std::string> initial = InitialEntries();
    cluster.WriteDatabank(kBank, DatabankEntries(initial.begin(), initial.end()));
  }

  std::vector<std::string> ToolArgs(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {cluster.HostPath(kTool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // Runs the tool to its end; its exit status. What it says goes to
  // ToolStderr().
  int RunTool(const std::vector<std::string>& args) {
    return WaitForExit(StartProgram(cluster, ToolArgs(args), {}, StderrPath()), kBoundSeconds);
  }
  std::string StderrPath() const { return cluster.prefix() + "/tool.stderr"; }
  std::string ToolStderr() const { return ReadHostFile(StderrPath()); }

  // Runs the tool under strace with `strace_args` before it.
  pid_t StartTraced(const std::vector<std::string>& strace_args,
                    const std::vector<std::string>& args) {
    std::vector<std::string> argv = {FindInPath("strace"), "-f", "-qq"};
    argv.insert(argv.end(), strace_args.begin(), strace_args.end());
    for (const std::string& arg : ToolArgs(args)) argv.push_back(arg);
    // LeakSanitizer cannot work in a traced process (the sanitizer build).
    return StartProgram(cluster, argv, {{"ASAN_OPTIONS", "detect_leaks=0"}});
  }

  // Every entry answers as it was, `key` its old value or `new_value`.
  void ExpectEveryEntry(const std::string& key, const std::string& new_value,
                        const std::string& context) {
    OurProcess reader{cluster};
    for (const auto& [k, value] : InitialEntries()) {
      std::string answer = reader.store.Query(kBank, k);
      if (k == key) {
        EXPECT_TRUE(answer == value || answer == new_value)
            << context << ": " << k << "=" << answer;
      } else {
        EXPECT_EQ(answer, value) << context << ": " << k;
      }
    }
  }

  // The names of the file system calls a run of the tool makes, in order.
  std::vector<std::string> FileCallsOf(const std::vector<std::string>& args) {
    const std::string trace = cluster.prefix() + "/trace.txt";
    EXPECT_EQ(
        WaitForExit(StartTraced({"-o", trace, "-e", "trace=%file,%desc"}, args), kBoundSeconds), 0);
    std::vector<std::string> calls;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
      size_t paren = line.find('(');
      size_t start = line.find(' ');
      if (paren == std::string::npos || start == std::string::npos || start > paren) continue;
      calls.push_back(line.substr(start + 1, paren - start - 1));
    }
    return calls;
  }

  ClusterSandbox cluster;
};

TEST_F(DatabankDurabilityTest, ARewriteKilledAtAnyFileSystemCallLosesNothing) {
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  const std::string value = "a value much longer than the entry's room";
  Reset();
  std::vector<std::string> calls = FileCallsOf({"set", kBank, "k", value});
  ASSERT_GT(calls.size(), 10u);
  std::map<std::string, int> seen;
  int kills = 0;
  for (const std::string& call : calls) {
    // The kill comes right after this call, the `when`th of its name.
    const int when = ++seen[call];
    const std::string context = "killed after " + call + " #" + std::to_string(when);
    Reset();
    int status =
        WaitForExit(StartTraced({"-o", "/dev/null", "-e", "trace=" + call, "-e",
                                 "inject=" + call + ":signal=KILL:when=" + std::to_string(when)},
                                {"set", kBank, "k", value}),
                    kBoundSeconds);
    if (status != 0) ++kills;
    ExpectEveryEntry("k", value, context + ", read at once");
    OurProcess next{cluster};
    next.store.Set(kBank, "next", "writer");
    ExpectEveryEntry("k", value, context + ", after the next writer");
    OurProcess reader{cluster};
    EXPECT_EQ(reader.store.Query(kBank, "next"), "writer") << context;
    EXPECT_FALSE(cluster.Exists(kSwap)) << context;
    // Nothing left beside the databanks but the tool (and its log).
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(cluster.HostPath("C:\\Cluster"))) {
      if (entry.path().filename() != "Database_IO.log") names.insert(entry.path().filename());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Crash", "STATUS", "zel-bank"})) << context;
  }
  EXPECT_GT(kills, 10);
}

TEST_F(DatabankDurabilityTest, RandomKillsOfLargeRewritesLoseNothing) {
  // The documented large run (ZEL_LARGE_RUNS=1): rewrites of a 2 MB
  // databank killed after a random one of their file system calls, each
  // followed by a reader and another writer.
  if (getenv("ZEL_LARGE_RUNS") == nullptr) GTEST_SKIP() << "a large run: set ZEL_LARGE_RUNS=1";
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  const char* runs_text = getenv("ZEL_CRASH_RUNS");
  const int runs = runs_text != nullptr ? atoi(runs_text) : 1000;
  std::string text;
  std::map<std::string, std::string> initial;
  for (int i = 0; text.size() < 2000000; ++i) {
    const std::string key = "entry " + std::to_string(i);
    const std::string value = std::string(60, 'a' + i % 26) + std::to_string(i);
    initial[key] = value;
    text += key + "=" + value + "\r\n";
  }
  initial["k"] = "ab";
  text += "k=ab\r\n";
  auto reset = [&] {
    cluster.Remove(kSwap);
    cluster.WriteFile(kBank, text);
  };
  const std::string value = "a value much longer than the entry's room";
  reset();
  std::vector<std::string> calls = FileCallsOf({"set", kBank, "k", value});
  std::mt19937 random(20261212);
  int kills = 0;
  int losses = 0;
  for (int run = 0; run < runs; ++run) {
    const size_t at = random() % calls.size();
    int when = 0;
    for (size_t i = 0; i <= at; ++i) when += calls[i] == calls[at];
    reset();
    int status = WaitForExit(
        StartTraced({"-o", "/dev/null", "-e", "trace=" + calls[at], "-e",
                     "inject=" + calls[at] + ":signal=KILL:when=" + std::to_string(when)},
                    {"set", kBank, "k", value}),
        kBoundSeconds);
    if (status != 0) ++kills;
    // What a reader sees at once, then after the next writer.
    for (int pass = 0; pass < 2; ++pass) {
      OurProcess observer{cluster};
      if (pass == 1) observer.store.Set(kBank, "next", "writer");
      BankListing listing = ListDatabank(observer.platform, observer.store, kBank);
      std::map<std::string, std::string> seen(listing.entries.begin(), listing.entries.end());
      if (pass == 1) seen.erase("next");
      if (seen["k"] == value) seen["k"] = "ab";
      if (seen != initial) {
        ++losses;
        ADD_FAILURE() << "killed after " << calls[at] << " #" << when << ", pass " << pass;
      }
    }
  }
  std::cout << runs << " runs, " << kills << " killed, " << calls.size()
            << " file system calls in a rewrite, " << losses << " losses\n";
  EXPECT_EQ(losses, 0);
}

// Whether `pid` stands still for its tracer inside the system call `number`.
// A traced process also stops for a moment at each of its other system
// calls; /proc/<pid>/syscall tells those stops from the one injected after
// the call the test waits for.
bool StoppedAtCall(pid_t pid, long number) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  std::string fields;
  std::getline(stat, fields);
  size_t close = fields.rfind(')');
  if (close == std::string::npos || fields.size() <= close + 2) return false;
  const char state = fields[close + 2];
  if (state != 't' && state != 'T') return false;
  std::ifstream syscall(proc + "/syscall");
  long current = -1;
  return static_cast<bool>(syscall >> current) && current == number;
}

// The process ids of the children of `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  pid_t child;
  while (in >> child) children.push_back(child);
  return children;
}

TEST_F(DatabankDurabilityTest, ARewriteStoppedPastTheTimeOutLosesNothing) {
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* stop_after;  // the system call after which the rewrite stands still
    long number;             // its number
    const char* recovery;    // what the next writer's log line says it did
  };
  const Case cases[] = {
      // The databank is in the swap file only; its new contents are written
      // but not in place.
      {"fchmod", SYS_fchmod, "restored from it."},
      // The new databank is in place; the swap file still holds the old one.
      {"linkat", SYS_linkat, "holds every key it holds. File removed."},
  };
  const std::string value = "a value much longer than the entry's room";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stopped after ") + c.stop_after);
    Reset();
    cluster.Remove(kLog);
    const std::string call = c.stop_after;
    pid_t tracer = StartTraced(
        {"-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + call + ":signal=STOP:when=1"},
        {"set", kBank, "k", value});
    pid_t tool = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::vector<pid_t> children = ChildrenOf(tracer);
          if (children.empty()) return false;
          tool = children[0];
          return StoppedAtCall(tool, c.number);
        },
        kBoundSeconds));
    // Another writer waits out the time-out (on its fake clock: at once),
    // clears the stale lock without losing what it holds, and writes.
    OurProcess other{cluster};
    other.store.Set(kBank, "other", "writer");
    ExpectEveryEntry("k", value, "while stopped");
    OurProcess reader{cluster};
    EXPECT_EQ(reader.store.Query(kBank, "other"), "writer");
    EXPECT_NE(cluster.ReadFile(kLog).find(c.recovery), std::string::npos) << cluster.ReadFile(kLog);

    // It goes on, finds its lock taken over, and leaves the databank alone
    // (its own write may be lost, and it says so).
    kill(tool, SIGCONT);
    int status = WaitForExit(tracer, kBoundSeconds);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    ExpectEveryEntry("k", value, "after it went on");
    OurProcess later{cluster};
    EXPECT_EQ(later.store.Query(kBank, "other"), "writer");
    EXPECT_FALSE(cluster.Exists(kSwap));
  }
}

TEST_F(DatabankDurabilityTest, AnInterruptedWriteIsFinishedFirst) {
  // The tool waits for a lock that another writer holds; Ctrl-C or SIGTERM
  // then does not leave the write undone: the tool takes the request, goes
  // on waiting, writes once the lock is let go, and only then ends.
  Reset();
  cluster.WriteFile(kSwap, "");
  const std::string value = "a value much longer than the room";
  pid_t tool = StartProgram(cluster, ToolArgs({"set", kBank, "k", value}), {}, StderrPath());
  ASSERT_GT(tool, 0);
  // In the wait, its close handler set: pausing between its looks at the lock.
  ASSERT_TRUE(WaitUntil([&] { return Catches(tool, SIGTERM) && Asleep(tool); }, kBoundSeconds));
  kill(tool, SIGTERM);
  // It has taken the request (the signal is no longer pending) and pauses
  // again: the request did not end the wait.
  ASSERT_TRUE(
      WaitUntil([&] { return Ended(tool) || (!SignalPending(tool, SIGTERM) && Asleep(tool)); },
                kBoundSeconds));
  ASSERT_FALSE(Ended(tool)) << "the close request ended the wait: " << ToolStderr();
  cluster.Remove(kSwap);  // the other writer lets go
  EXPECT_EQ(WaitForExit(tool, kBoundSeconds), 0);
  OurProcess reader{cluster};
  EXPECT_EQ(reader.store.Query(kBank, "k"), value);
  ExpectEveryEntry("k", value, "after the interrupted write");
  EXPECT_EQ(ToolStderr(), "zel-bank: interrupted; the command was finished first.\n");
  EXPECT_FALSE(cluster.Exists(kSwap));
}

TEST_F(DatabankDurabilityTest, AFullDiskCutsNothingAndSaysSo) {
  SmallDisk disk(cluster, "C:\\Full", 16);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  // Four pages: the databank fills three but for 288 bytes, a file the
  // fourth. A longer line is written in part, then the disk is full.
  const std::string bank = "C:\\Full\\Bank";
  std::string text;
  for (int i = 0; i < 120; ++i) {
    char key[16];
    snprintf(key, sizeof key, "entry %03d=", i);
    text += key + std::string(88, 'v') + "\r\n";
  }
  ASSERT_EQ(text.size(), 12000u);
  cluster.WriteFile(bank, text);
  cluster.WriteFile("C:\\Full\\filler", std::string(4096, 'x'));
  struct Case {
    const char* what;
    const char* key;
    std::string value;
    const char* log;
  };
  const Case cases[] = {
      {"append", "new key", std::string(1000, 'n'),
       "!!! Append to [C:\\Full\\Bank] failed. The file is as it was."},
      {"rewrite", "entry 003", std::string(6000, 'w'),
       "!!! Rewrite of [C:\\Full\\Bank] failed. Databank restored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.Remove(kLog);
    EXPECT_EQ(RunTool({"set", bank, c.key, c.value}), 1);
    EXPECT_NE(ToolStderr().find("given up"), std::string::npos);
    EXPECT_TRUE(cluster.ReadFile(bank) == text) << "the databank was changed";
    EXPECT_NE(cluster.ReadFile(kLog).find(c.log), std::string::npos) << cluster.ReadFile(kLog);
    EXPECT_FALSE(cluster.Exists("C:\\Temp\\DSP.Full.Bank.TMP"));
  }
}

TEST_F(DatabankDurabilityTest, ARewriteKeepsTheDatabanksNameLinkAndPermissions) {
  Reset();
  const std::string host = cluster.HostPath(kBank);
  ASSERT_EQ(chmod(host.c_str(), 0640), 0);
  ASSERT_EQ(symlink("Crash", cluster.HostPath("C:\\Cluster\\Link").c_str()), 0);
  const std::string value = "a value much longer than the entry's room";
  // Through the link, and through another spelling of the name.
  EXPECT_EQ(RunTool({"set", "C:\\Cluster\\Link", "k", value}), 0);
  EXPECT_EQ(RunTool({"set", "c:/CLUSTER/crash", "entry 1", value}), 0);
  struct stat st;
  ASSERT_EQ(lstat(cluster.HostPath("C:\\Cluster\\Link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  OurProcess reader{cluster};
  EXPECT_EQ(reader.store.Query(kBank, "k"), value);
  EXPECT_EQ(reader.store.Query(kBank, "entry 1"), value);
  EXPECT_EQ(reader.store.Query(kBank, "entry 2"), InitialEntries()["entry 2"]);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(cluster.HostPath("C:\\Cluster"))) {
    names.insert(entry.path().filename());
  }
  EXPECT_EQ(names, (std::set<std::string>{"Crash", "Link", "STATUS", "zel-bank"}));
}

TEST_F(DatabankDurabilityTest, APipeIsNoDatabankAndNothingWaitsForIt) {
  const std::string pipe = "C:\\Cluster\\Pipe";
  ASSERT_EQ(mkfifo(cluster.HostPath(pipe).c_str(), 0644), 0);
  EXPECT_EQ(RunTool({"query", pipe, "k"}), 1);  // at once: it cannot be read
  EXPECT_NE(ToolStderr().find("C:\\Cluster\\Pipe cannot be read"), std::string::npos)
      << ToolStderr();
  EXPECT_EQ(RunTool({"set", pipe, "k", "v"}), 1);
  EXPECT_NE(cluster.ReadFile(kLog).find("!!! Append to [C:\\Cluster\\Pipe] refused: it is not a "
                                        "file."),
            std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat(cluster.HostPath(pipe).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DatabankDurabilityTest, ARewriteSyncsItsNewFileBeforeItTakesTheNameAndTheFolderAfter) {
  if (FindInPath("strace").empty()) GTEST_SKIP() << "strace is not installed";
  Reset();
  const std::string trace = cluster.prefix() + "/sync-trace.txt";
  ASSERT_EQ(
      WaitForExit(StartTraced({"-o", trace, "-e", "trace=fsync,fdatasync,linkat,rename,unlink"},
                              {"set", kBank, "k", "a value longer than the room"}),
                  kBoundSeconds),
      0);
  std::vector<std::string> calls;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  auto find = [&](const std::string& call, const std::string& ending, size_t from) {
    for (size_t i = from; i < calls.size(); ++i) {
      if (calls[i].find(call + "(") != std::string::npos &&
          calls[i].find(ending) != std::string::npos) {
        return i;
      }
    }
    return calls.size();
  };
  const size_t moved = find("rename", "DSP.Cluster.Crash.TMP\")", 0);
  const size_t linked = find("linkat", "Cluster/Crash\"", moved);
  const size_t released = find("unlink", "DSP.Cluster.Crash.TMP\")", linked);
  ASSERT_LT(released, calls.size()) << trace;
  // The new file's data, then its name, then the folder, then the old copy
  // goes.
  EXPECT_LT(find("fsync", "", moved), linked);
  EXPECT_LT(find("fsync", "", linked), released);
}

TEST_F(DatabankDurabilityTest, ADeviceOrAnEndlessFileIsNeverReadIn) {
  // A name that leads to a device never ends reading; a file larger than any
  // databank (sparse here) is not taken into memory. Either is refused at
  // once, and left as it was.
  const std::string huge = "C:\\Cluster\\Huge";
  { std::ofstream make(cluster.HostPath(huge)); }
  std::filesystem::resize_file(cluster.HostPath(huge), std::uintmax_t{300} << 20);
  for (const std::string& name : {std::string("Z:\\dev\\zero"), huge}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunTool({"query", name, "k"}) <= 1, true) << ToolStderr();
    EXPECT_NE(RunTool({"list", name}), 0);
    EXPECT_NE(RunTool({"set", name, "k", "v"}), 0);
  }
  EXPECT_NE(ToolStderr().find("is larger than 256 MB, more than any databank holds"),
            std::string::npos)
      << ToolStderr();
  EXPECT_EQ(std::filesystem::file_size(cluster.HostPath(huge)), std::uintmax_t{300} << 20);
}

}  // namespace
}  // namespace zel
