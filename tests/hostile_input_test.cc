// Hostile input through the real programs: command texts that kesta must
// forward byte for byte or refuse whole, arguments that zel-bank must refuse
// rather than store with '?', and databank files with strange lines that the
// programs must read and write around without damaging any of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_codepage.h"
#include "testing/cluster_sandbox.h"
#include "testing/processes.h"

namespace zel {
namespace {

constexpr char kKesta[] = "C:\\Cluster\\Kesta";
constexpr char kTool[] = "C:\\Cluster\\zel-bank";
constexpr char kBank[] = "C:\\Cluster\\Hostile";
constexpr int kBoundSeconds = 120;

// Never started: the system refuses the command line.
constexpr int kNotStarted = -1;

class HostileInputTest : public ::testing::Test {
 protected:
  HostileInputTest() {
    cluster.InstallProgram(BinDir() + "/kesta", kKesta);
    cluster.InstallProgram(BinDir() + "/zel-bank", kTool);
    cluster.WriteDatabank(
        kStatusDatabank,
        {{"Local ID", kLocalId}, {"ZELC path", "C:\\Cluster\\ZELC.EXE"}, {"ZELC running", "Yes"}});
    env["ZEL"] = kUnset;
  }

  // Runs `program` with `args` to its end: its exit status, or kNotStarted.
  int Run(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cluster.HostPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = StartProgram(cluster, argv, env, StderrPath(), StdoutPath());
    return pid < 0 ? kNotStarted : WaitForExit(pid, kBoundSeconds);
  }
  std::string StderrPath() const { return cluster.prefix() + "/stderr.txt"; }
  std::string StdoutPath() const { return cluster.prefix() + "/stdout.txt"; }
  std::string Stderr() const { return ReadHostFile(StderrPath()); }
  std::string Stdout() const { return ReadHostFile(StdoutPath()); }

  // What zel-bank answers for `key`, without the newline.
  std::string Query(const std::string& key) {
    EXPECT_EQ(Run(kTool, {"query", kBank, key}), 0) << Stderr();
    std::string answer = Stdout();
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  ClusterSandbox cluster;
  EnvChanges env;
};

TEST_F(HostileInputTest, KestaForwardsACommandTextWholeOrNotAtAll) {
  const std::string hundred_kb(100 * 1024, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string forwarded;  // the DO line; "" when nothing may arrive
  };
  const std::vector<Case> cases = {
      {"control characters other than line breaks",
       {"zel://a\tb\x01\x1b[31m\x7f"},
       0,
       "DO a\tb\x01\x1b[31m\x7f"},
      {"a question mark of its own", {"zel://what?now"}, 0, "DO what?now"},
      {"Windows-1252 letters, given in UTF-8",
       {"zel://\xC3\xA9\xE2\x82\xAC\xC5\xB8"},
       0,
       "DO \xE9\x80\x9F"},
      // (Line breaks: relay_e2e_test's refusal, with its message and log.)
      {"a character outside Windows-1252", {"zel://delete \xE2\x98\x83"}, 2, ""},
      {"bytes that are no UTF-8", {"zel://delete \xFF"}, 2, ""},
      {"100 KB in one argument", {"zel://" + hundred_kb}, 0, "DO " + hundred_kb},
      {"1 MB in ten arguments", std::vector<std::string>(10, hundred_kb), 0,
       "DO " + hundred_kb + (" " + hundred_kb) + (" " + hundred_kb) + (" " + hundred_kb) +
           (" " + hundred_kb) + (" " + hundred_kb) + (" " + hundred_kb) + (" " + hundred_kb) +
           (" " + hundred_kb) + (" " + hundred_kb)},
      // Linux takes at most 128 KB in one argument: the desktop cannot start
      // kesta at all.
      {"1 MB in one argument", {"zel://" + std::string(1024 * 1024, 'x')}, kNotStarted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.WriteFile(kPoInput, "");
    EXPECT_EQ(Run(kKesta, c.args), c.exit_code) << Stderr();
    std::vector<VezEntry> entries = cluster.PoEntries();
    if (c.forwarded.empty()) {
      EXPECT_TRUE(entries.empty());
      if (c.exit_code != kNotStarted) {
        EXPECT_NE(Stderr().find("Kesta: command not forwarded"), std::string::npos) << Stderr();
      }
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].lines,
                (std::vector<std::string>{std::string("SET SOURCE = ") + kLocalId, c.forwarded}));
    }
    if (c.exit_code != kNotStarted) {
      EXPECT_EQ(cluster.Status("Kesta running"), "No");
    }
  }
}

TEST_F(HostileInputTest, ZelBankRefusesWhatADatabankCannotHold) {
  // Stored with '?' for the snowman, "snow☃" would be the key "snow?".
  const std::string before = "snow?=cold\r\ncaf\xE9=open\r\n";
  cluster.WriteFile(kBank, before);
  const std::string snowman = "snow\xE2\x98\x83";
  const std::vector<std::vector<std::string>> refused = {
      {"set", kBank, snowman, "warm"},    {"set", kBank, "snow?", "warm \xE2\x98\x83"},
      {"set", kBank, "snow\xFF", "warm"}, {"remove", kBank, snowman},
      {"query", kBank, snowman},          {"list", std::string(kBank) + "\xE2\x98\x83"},
  };
  for (const std::vector<std::string>& args : refused) {
    SCOPED_TRACE(args[0] + " " + args[2 % args.size()]);
    EXPECT_EQ(Run(kTool, args), 2);
    EXPECT_NE(Stderr().find("a databank cannot hold"), std::string::npos) << Stderr();
    EXPECT_EQ(Stdout(), "");
    EXPECT_EQ(cluster.ReadFile(kBank), before);
  }
  // Windows-1252 letters come through both ways.
  EXPECT_EQ(Query("CAF\xC3\x89"), "open");
  EXPECT_EQ(Run(kTool, {"set", kBank, "caf\xC3\xA9", "ferm\xC3\xA9"}), 0) << Stderr();
  EXPECT_EQ(Query("caf\xC3\xA9"), "ferm\xC3\xA9");
  EXPECT_EQ(Query("snow?"), "cold");
}

TEST_F(HostileInputTest, StrangeDatabankLinesStayAsTheyWere) {
  const std::string ten_mb(10 * 1024 * 1024, 'x');
  std::string binary;
  for (int b = 1; b < 256; ++b) {
    if (b != '\r' && b != '\n' && b != '=') binary += static_cast<char>(b);
  }
  struct Case {
    const char* what;
    std::string head;  // before the ordinary entries
    std::string tail;  // after them
    std::string key;   // a key the strange lines hold, and its value
    std::string value;
    // The strange lines as the rewrite writes them back, where they change:
    // every line it writes ends with CR LF.
    std::string head_after = "";
    std::string tail_after = "";
  };
  const std::vector<Case> cases = {
      {"a 10 MB line", ten_mb + "\r\n", "", "", ""},
      {"a 10 MB value", "", "big=" + ten_mb + "\r\n", "big", ten_mb},
      {"binary bytes", binary + "\r\n", "bin=" + binary + "\r\n", "bin", binary},
      {"NUL bytes", std::string("\0\0\r\n", 4), std::string("n\0l=v\0l\r\n", 9),
       std::string("n\0l", 3), std::string("v\0l", 3)},
      // A byte-order mark is three Windows-1252 characters of the first key.
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "first=1\r\n",
       "",
       "\xEF\xBB\xBF"
       "first",
       "1"},
      // CR and LF alone end a line too.
      {"LF-only and CR-only lines", "lf=1\ncr=2\r", "", "cr", "2", "lf=1\r\ncr=2\r\n"},
      {"no line end at the end", "", "last=9", "last", "9", "", "last=9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cluster.WriteFile(kBank, c.head + "before=1\r\nk=ab\r\nafter=2\r\n" + c.tail);
    // An append, then a rewrite (the new value is wider than its room).
    EXPECT_EQ(Run(kTool, {"set", kBank, "new", "v"}), 0) << Stderr();
    EXPECT_EQ(Run(kTool, {"set", kBank, "k", "a value wider than its room"}), 0) << Stderr();

    // Every line kept byte for byte, in its place; the rewritten entry last.
    const std::string head = c.head_after.empty() ? c.head : c.head_after;
    const std::string tail = c.tail_after.empty() ? c.tail : c.tail_after;
    EXPECT_TRUE(cluster.ReadFile(kBank) == head + "before=1\r\nafter=2\r\n" + tail +
                                               "new=v\r\nk=a value wider than its room\r\n");
    EXPECT_EQ(Query("before"), "1");
    EXPECT_EQ(Query("after"), "2");
    EXPECT_EQ(Query("new"), "v");
    EXPECT_EQ(Query("k"), "a value wider than its room");
    // (An argument cannot hold a NUL: that key is out of zel-bank's reach.)
    if (!c.key.empty() && c.key.find('\0') == std::string::npos) {
      EXPECT_TRUE(Query(Utf8FromAnsi(c.key)) == Utf8FromAnsi(c.value));
    }
  }
}

}  // namespace
}  // namespace zel
