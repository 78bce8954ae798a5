/*
 * Runs RunBankTool against a BankSandbox, whose TestPlatform collects standard output and error
 * and can be made to fail chosen operations, and checks exit statuses, messages and the files left
 * behind. The fixture seeds the sandbox before each test, while table-driven cases build a fresh
 * sandbox per case so each one's output stands alone. Several tests walk BankCommands(), so a
 * command added to the table is checked for its argument count, its usage line and its manual
 * section without new test code. ClosedDatabank shuts a databank off through the host system
 * rather than through the test platform.
 */
#include "tools/bank_tool.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <sys/stat.h>

#include "testing/without_root_rights.h"
#endif

#include <fstream>
#include <memory>
#include <sstream>

#include "databank/swap_files.h"
#include "testing/bank_sandbox.h"

namespace zel {
namespace {

// A full name with drive and folder, so it passes the name checks; the count tests also use it as
// a key and a value.
constexpr char kBank[] = "C:\\Cluster\\STATUS";

class BankToolTest : public ::testing::Test {
 protected:
  // Seeds the settings databank with the temporary path, which the store reads; the locks test
  // expects "Swap files in C:\Temp" because of this line.
  BankToolTest() { sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n"); }
  int Run(std::vector<std::string> args) { return RunBankTool(sandbox_.platform(), args); }
  // Out and Err accumulate over every Run in one test, so later expectations include earlier
  // output; for example, the query test's Out grows to "Caf\xE9 value\n\n\n".
  const std::string& Out() { return sandbox_.platform().stdout_text(); }
  const std::string& Err() { return sandbox_.platform().stderr_text(); }
  BankSandbox sandbox_;
};

TEST_F(BankToolTest, WrongUsageIsExplainedOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case is run in its own sandbox (below), so standard error holds only that case's message,
  // followed by the usage text, with status 2 and nothing on standard output.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list"}, "'list' takes 1 argument, not 0"},
      {{"locks", "C:\\Temp"}, "'locks' takes 0 arguments, not 1"},
      {{"list", ""}, "the databank name is empty"},
      {{"remove", kBank, " "}, "the key is empty"},
      {{"query", kBank, "k\r"}, "cannot contain line breaks"},
      {{"--version", "x"}, "--version takes no arguments"},
      {{"query", kBank}, "'query' takes 2 arguments, not 1"},
      {{"set", kBank, "k"}, "'set' takes 3 arguments, not 2"},
      {{"remove", kBank, "k", "v"}, "'remove' takes 2 arguments, not 3"},
      {{"query", " ", "k"}, "the databank name is empty"},
      {{"set", kBank, "", "v"}, "the key is empty"},
      {{"set", kBank, "a=b", "v"}, "a key cannot contain '='"},
      {{"set", kBank, "k", "v\nw"}, "cannot contain line breaks"},
      {{"--help", "x"}, "--help takes no arguments"},
      {{"--help", "--version"}, "--help takes no arguments"},
      // A name without a drive would be looked for beside the program (in
      // /usr/bin for the installed tool).
      {{"query", "STATUS", "k"}, "'STATUS' is not a full databank name"},
      {{"list", "C:STATUS"}, "as in 'C:\\Cluster\\STATUS'"},
      {{"list", "\\\\server\\share\\STATUS"}, "is not a full databank name"},
      {{"list", "C:\\Cluster\\"}, "names a folder"},
      // An argument that starts with "-" is an option until "--".
      {{"list", "-a"}, "unknown option '-a'"},
      {{"query", "-n", kBank, "k"}, "unknown option '-n'. A databank name is a full name"},
      {{"set", kBank, "Offset", "-5"}, "goes after '--', as in: zel-bank set -- "},
      {{"list", "--", "-a"}, "'-a' is not a full databank name"},
      {{"--", "--help"}, "unknown command '--help'"},
  };
  for (const Case& c : cases) {
    BankSandbox sandbox;
    EXPECT_EQ(RunBankTool(sandbox.platform(), c.args), kBankToolUsageError) << c.message;
    EXPECT_NE(sandbox.platform().stderr_text().find(c.message), std::string::npos)
        << sandbox.platform().stderr_text();
    EXPECT_NE(sandbox.platform().stderr_text().find("Usage:"), std::string::npos);
    EXPECT_EQ(sandbox.platform().stdout_text(), "");
  }
}

// A command's arguments as the usage text and the manual page name them.
std::string ArgumentNames(const BankCommand& command) {
  // Spells the names out independently of ArgumentName, so the usage text is checked against fixed
  // words; any argument that is neither kName nor kKey counts as VALUE.
  std::string names;
  for (BankArgument argument : command.arguments) {
    if (!names.empty()) names += " ";
    names += argument == BankArgument::kName  ? "NAME"
             : argument == BankArgument::kKey ? "KEY"
                                              : "VALUE";
  }
  return names;
}

// The usage text and the argument counts come from the table of commands,
// so a command added to it is shown and checked like the others.
TEST_F(BankToolTest, UsageShowsEveryCommandWithItsArguments) {
  EXPECT_EQ(Run({"--help"}), 0);
  const std::string usage = Out();
  // The longest synopsis is "zel-bank set NAME KEY VALUE", at 27 characters, so the help column is
  // 27 + 4 = 31: four spaces follow the synopsis, and the help's second line starts after 2 + 31 =
  // 33 spaces.
  EXPECT_NE(usage.find("  zel-bank set NAME KEY VALUE    store VALUE under KEY (an empty or blank "
                       "VALUE,\n                                 such as \"\" or \"   \", removes "
                       "it)\n"),
            std::string::npos)
      << usage;
  for (const BankCommand& command : BankCommands()) {
    const std::string names = ArgumentNames(command);
    // The leading newline and trailing space make the match whole, so one command's synopsis
    // cannot be found as the start of a longer one.
    const std::string synopsis =
        std::string("\n  zel-bank ") + command.name + (names.empty() ? "" : " " + names) + " ";
    const size_t at = usage.find(synopsis);
    ASSERT_NE(at, std::string::npos) << synopsis;
    const std::string help = command.help;
    // The first character after the padding must be where the help's first line begins; when the
    // help has no line break, find gives npos and substr takes the whole help.
    EXPECT_EQ(usage.find_first_not_of(' ', at + synopsis.size()),
              usage.find(help.substr(0, help.find('\n')), at))
        << command.name;
  }
}

TEST_F(BankToolTest, EveryCommandTakesJustItsArguments) {
  for (const BankCommand& command : BankCommands()) {
    const size_t count = command.arguments.size();
    // Tries one argument too many and, when the command takes any, one too few; "locks" gets only
    // {"locks", kBank}.
    std::vector<size_t> wrong_counts = {count + 1};
    if (count > 0) wrong_counts.push_back(count - 1);
    for (const size_t given : wrong_counts) {
      // Every operand is the valid kBank, so only the count can be at fault.
      std::vector<std::string> args(1 + given, kBank);
      args[0] = command.name;
      BankSandbox sandbox;
      EXPECT_EQ(RunBankTool(sandbox.platform(), args), kBankToolUsageError) << command.name;
      // "argument" is singular only for a count of one, as in "'list' takes 1 argument, not 2.".
      const std::string message = "'" + args[0] + "' takes " + std::to_string(count) +
                                  (count == 1 ? " argument" : " arguments") + ", not " +
                                  std::to_string(given) + ".";
      EXPECT_NE(sandbox.platform().stderr_text().find(message), std::string::npos)
          << sandbox.platform().stderr_text();
      EXPECT_FALSE(sandbox.Exists("C:\\FileLoc"));  // nothing read or written
    }
  }
}

#ifndef _WIN32
// A command is added with its section in the manual page, and the page names
// its arguments as the usage text does.
TEST(BankToolManualTest, EveryCommandHasItsSectionInTheManualPage) {
  std::ifstream file(std::string(ZEL_SOURCE_DIR) + "/packaging/man/zel-bank.1.in");
  std::stringstream read;
  read << file.rdbuf();
  const std::string page = read.str();
  // A file that fails to open reads as empty, so this stops the loop from checking nothing.
  ASSERT_FALSE(page.empty());
  for (const BankCommand& command : BankCommands()) {
    const std::string name = command.name;
    const std::string names = ArgumentNames(command);
    // The page is roff source: the synopsis line writes the dash as "\-", and each command's
    // section is a .TP paragraph with its argument names in italics.
    EXPECT_NE(page.find("\n.B zel\\-bank " + name + "\n"), std::string::npos) << name;
    const std::string section =
        "\n.TP\n.B " + name + (names.empty() ? "\n" : " \\fI" + names + "\\fR\n");
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}
#endif

TEST_F(BankToolTest, DeviceNamesAreRefusedForEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
  };
  // The cases cover a device name given an extension, one with a space before the extension,
  // letter case, and a name with blanks around it, which the message shows trimmed.
  const Case cases[] = {
      {{"query", "C:\\NUL", "k"}, "C:\\NUL"},
      {{"set", "C:\\Cluster\\COM1", "k", "v"}, "C:\\Cluster\\COM1"},
      {{"remove", "C:\\Cluster\\LPT1.log", "k"}, "C:\\Cluster\\LPT1.log"},
      {{"list", "C:\\Cluster\\aux .txt"}, "C:\\Cluster\\aux .txt"},
      {{"list", " C:\\con "}, "C:\\con"},
  };
  for (const Case& c : cases) {
    BankSandbox sandbox;
    EXPECT_EQ(RunBankTool(sandbox.platform(), c.args), kBankToolUsageError) << c.name;
    // Exact equality shows that, unlike wrong usage, no usage text follows the refusal.
    EXPECT_EQ(sandbox.platform().stderr_text(),
              std::string("zel-bank: '") + c.name +
                  "' names a device (such as CON, NUL, COM1 or LPT1), not a databank file; "
                  "nothing was read or written.\n");
    EXPECT_EQ(sandbox.platform().stdout_text(), "");
    EXPECT_FALSE(sandbox.Exists("C:\\FileLoc"));  // the store was never set up
  }
}

TEST_F(BankToolTest, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Out().rfind("Usage:", 0), 0u);
  EXPECT_NE(Out().find("zel-bank locks"), std::string::npos);
  BankSandbox sandbox;
  // A separate sandbox keeps the version line apart from the help text that the fixture's output
  // already holds.
  EXPECT_EQ(RunBankTool(sandbox.platform(), {"--version"}), 0);
  EXPECT_EQ(sandbox.platform().stdout_text(), std::string("zel-bank ") + ZEL_VERSION + "\n");
  EXPECT_EQ(Err(), "");
}

TEST_F(BankToolTest, SetQueryAndRemoveWorkOnTheStore) {
  // A byte above 0x7F, within Windows-1252, goes into the file unchanged, with a CRLF line end.
  EXPECT_EQ(Run({"set", kBank, "Key", "Caf\xE9 value"}), 0);
  EXPECT_EQ(sandbox_.Read(kBank), "Key=Caf\xE9 value\r\n");
  // "KEY" finds the entry stored as "Key": keys match without regard to letter case.
  EXPECT_EQ(Run({"query", kBank, "KEY"}), 0);
  EXPECT_EQ(Out(), "Caf\xE9 value\n");
  EXPECT_EQ(Run({"remove", kBank, "key"}), 0);
  // Removing the only entry leaves an empty file, not a missing one.
  EXPECT_EQ(sandbox_.Read(kBank), "");
  EXPECT_EQ(Run({"query", kBank, "key"}), 0);
  EXPECT_EQ(Out(), "Caf\xE9 value\n\n");                     // an absent key prints an empty line
  EXPECT_EQ(Run({"query", "C:\\Cluster\\None", "key"}), 0);  // so does a missing databank
  EXPECT_EQ(Out(), "Caf\xE9 value\n\n\n");
  EXPECT_EQ(Err(), "");
}

TEST_F(BankToolTest, ADoubleDashEndsTheOptionsForKeysAndValuesThatStartWithADash) {
  // "--" may come after the command, after NAME (next line), or before the command.
  EXPECT_EQ(Run({"set", "--", kBank, "-Offset", "-5"}), 0) << Err();
  EXPECT_EQ(Run({"set", kBank, "--", "Limit", "--help"}), 0) << Err();
  EXPECT_EQ(sandbox_.Read(kBank), "-Offset=-5\r\nLimit=--help\r\n");
  EXPECT_EQ(Run({"--", "query", kBank, "-offset"}), 0);
  EXPECT_EQ(Out(), "-5\n");
  EXPECT_EQ(Run({"remove", kBank, "--", "-Offset"}), 0);
  EXPECT_EQ(sandbox_.Read(kBank), "Limit=--help\r\n");
  EXPECT_EQ(Err(), "");
}

TEST_F(BankToolTest, ADatabankThatCannotBeReadIsNeverTakenForOneWithoutTheEntry) {
  // Another program holds the file, or the user may not read it: the store
  // reads "" as for an absent entry, and the entry is still there.
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Every case ends with status 1. The set cases with "" and "   " take the removal path, whose
  // readback meets the same unreadable file.
  const std::vector<Case> cases = {
      {{"query", kBank, "Key"}, kBankToolFailed},
      {{"query", kBank, "Absent"}, kBankToolFailed},
      {{"remove", kBank, "Key"}, kBankToolFailed},
      {{"set", kBank, "Key", ""}, kBankToolFailed},
      {{"set", kBank, "Key", "   "}, kBankToolFailed},
      {{"list", kBank}, kBankToolFailed},
  };
  for (const Case& c : cases) {
    // Labels each case with its command and key; for "list", which has two arguments, 2 % 2 = 0
    // picks args[0] again.
    SCOPED_TRACE(c.args[0] + " " + c.args[2 % c.args.size()]);
    BankSandbox sandbox;
    // A fresh sandbox lacks the fixture's settings file, so it is written here before reads are
    // made to fail.
    sandbox.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n");
    sandbox.Write(kBank, "Key=value\r\n");
    sandbox.platform().Fail(PlatformOp::kReadAll);
    EXPECT_EQ(RunBankTool(sandbox.platform(), c.args), c.status);
    EXPECT_NE(sandbox.platform().stderr_text().find("the databank file C:\\Cluster\\STATUS "
                                                    "cannot be read."),
              std::string::npos)
        << sandbox.platform().stderr_text();
    EXPECT_EQ(sandbox.platform().stdout_text(), "");
    // The entry survives: no command rewrote a file it could not read.
    EXPECT_EQ(sandbox.Read(kBank), "Key=value\r\n");
  }
}

// A databank closed to this process the way each system closes one: on
// Linux its folder may not be looked into (so whether it is there cannot be
// told either); on Windows another program holds it open without sharing.
class ClosedDatabank {
 public:
  ClosedDatabank(const BankSandbox& sandbox, const std::string& path) {
#ifdef _WIN32
    // A share mode of 0 keeps every other open of the file failing while this handle is held.
    held_ = CreateFileW(AnsiToWide(sandbox.HostPath(path)).c_str(), GENERIC_READ, 0, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok_ = held_ != INVALID_HANDLE_VALUE;
#else
    OpenPrefixToEveryone(sandbox);
    const std::string host = sandbox.HostPath(path);
    // Cutting at the last '/' gives the databank's folder; mode 0600 drops its search permission,
    // so the file inside cannot be reached.
    ok_ = chmod(host.substr(0, host.rfind('/')).c_str(), 0600) == 0;
    user_ = std::make_unique<WithoutRootRights>();
    // ok() is false if either the chmod or the change of user failed; the test asserts it before
    // relying on the closed file.
    ok_ = ok_ && user_->ok();
#endif
  }
  ~ClosedDatabank() {
#ifdef _WIN32
    if (ok_) CloseHandle(held_);
#endif
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#else
  std::unique_ptr<WithoutRootRights> user_;
#endif
};

TEST_F(BankToolTest, ADatabankClosedByTheSystemFailsQueryAndRemove) {
  constexpr char kClosed[] = "C:\\Closed\\STATUS";
  sandbox_.Write(kClosed, "Key=value\r\n");
  ClosedDatabank closed(sandbox_, kClosed);
  ASSERT_TRUE(closed.ok());
  EXPECT_EQ(Run({"query", kClosed, "Key"}), kBankToolFailed);
  EXPECT_EQ(Run({"query", kClosed, "Absent"}), kBankToolFailed);
  EXPECT_EQ(Run({"remove", kClosed, "Key"}), kBankToolFailed);
  // A missing databank gives kMissing, but a folder that cannot be searched must give the
  // unreadable message checked next.
  EXPECT_EQ(Run({"list", kClosed}), kBankToolFailed);
  EXPECT_NE(Err().find("the databank file C:\\Closed\\STATUS cannot be read."), std::string::npos)
      << Err();
  EXPECT_EQ(Out(), "");
  // A databank that is not there holds no entry, as before.
  EXPECT_EQ(Run({"query", "C:\\Cluster\\None", "Key"}), 0);
  EXPECT_EQ(Run({"remove", "C:\\Cluster\\None", "Key"}), 0);
}

TEST_F(BankToolTest, ListPrintsWhatTheStoreReads) {
  sandbox_.Write(kBank,
                 "Local ID = 10.0.0.7\r\nforeign\r\nKesta running=Yes\r\n"
                 "LOCAL ID=shadowed\r\nGone=\r\nCaf\xE9=cr\xE8me\r\n");
  EXPECT_EQ(Run({"list", kBank}), 0);
  // The expectation shows blanks trimmed around '=', a line without '=' skipped, a later key that
  // differs only in case dropped, and an entry with an empty value left out.
  EXPECT_EQ(Out(), "Local ID=10.0.0.7\nKesta running=Yes\nCaf\xE9=cr\xE8me\n");
  sandbox_.Write(kBank, "");
  EXPECT_EQ(Run({"list", kBank}), 0);  // an empty databank lists nothing
  EXPECT_EQ(Err(), "");
}

TEST_F(BankToolTest, ListFailsWhenTheDatabankCannotBeRead) {
  // Unlike query, list fails on a missing databank, through the kMissing sentence of
  // ListingProblem.
  EXPECT_EQ(Run({"list", "C:\\Cluster\\Missing"}), kBankToolFailed);
  EXPECT_NE(Err().find("no databank file at C:\\Cluster\\Missing"), std::string::npos) << Err();
  sandbox_.Write(kBank, "K=v\r\n");
  sandbox_.platform().Fail(PlatformOp::kReadAll);
  EXPECT_EQ(Run({"list", kBank}), kBankToolFailed);
  EXPECT_NE(Err().find("cannot be read"), std::string::npos) << Err();
  EXPECT_EQ(Out(), "");
}

TEST_F(BankToolTest, LocksShowsTheSwapFilesOfTheTemporaryFolder) {
  EXPECT_EQ(Run({"locks"}), 0);
  // The time-out is shown in whole seconds, from kSwapTimeoutMs / 1000.
  EXPECT_EQ(Out(), "Swap files in C:\\Temp (time-out 7 s):\n  none\n");

  sandbox_.Write("C:\\Temp\\DSP.Cluster.STATUS.TMP", "");
  // "K=v\r\n" is 5 bytes, so this lock is reported as 5 bytes of a databank being rewritten, not
  // as an empty lock.
  sandbox_.Write("C:\\Temp\\DSP.Cluster.PO.in.TMP", "K=v\r\n");
  FileInfo info;
  ASSERT_TRUE(sandbox_.platform().Stat("C:\\Temp\\DSP.Cluster.STATUS.TMP", &info));
  // The clock 30 s past the files' stamp.
  sandbox_.platform().SetTime(LocalTimeOfStamp(info.modified_seconds));
  // Thirty seconds past the files' stamp, every lock is older than the time-out.
  sandbox_.platform().AdvanceMs(30000);
  EXPECT_EQ(Run({"locks"}), 0);
  const std::string out = Out();
  EXPECT_NE(out.find("  DSP.Cluster.PO.in.TMP  locks Cluster\\PO.in  5 bytes of a databank being "
                     "rewritten  "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  DSP.Cluster.STATUS.TMP  locks Cluster\\STATUS  empty lock  "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("s old  PAST THE TIME-OUT\n"), std::string::npos) << out;
}

TEST_F(BankToolTest, SetAndRemoveEndWithOneWhenTheDatabankDoesNotHoldTheResult) {
  TestPlatform& platform = sandbox_.platform();
  sandbox_.Write(kBank, "Key=old\r\n");
  // Every way to write fails: the store gives the write up without a word.
  platform.Fail(PlatformOp::kAppend);
  platform.Fail(PlatformOp::kOpenForUpdate);
  platform.Fail(PlatformOp::kMoveReplacing);
  // The fresh query still reads "old", which differs from "new" even ignoring case, so the
  // readback finds the key holding another value.
  EXPECT_EQ(Run({"set", kBank, "key", "new"}), kBankToolFailed);
  EXPECT_NE(Err().find("'key' in C:\\Cluster\\STATUS holds 'old', not 'new'"), std::string::npos)
      << Err();
  // The hint names the I/O log under the store's run path, which in this sandbox is C:\Cluster.
  EXPECT_NE(Err().find("C:\\Cluster\\Database_IO.log"), std::string::npos) << Err();
  EXPECT_EQ(Run({"set", kBank, "Fresh", "value"}), kBankToolFailed);
  EXPECT_NE(Err().find("'Fresh' is not in C:\\Cluster\\STATUS after the write"), std::string::npos)
      << Err();
  EXPECT_EQ(Run({"remove", kBank, "Key"}), kBankToolFailed);
  EXPECT_NE(Err().find("'Key' is still in C:\\Cluster\\STATUS (value 'old')"), std::string::npos)
      << Err();
  // The databank was never created, so the readback gives kMissing; with a non-empty value wanted,
  // that is a failure.
  EXPECT_EQ(Run({"set", "C:\\Cluster\\New", "K", "v"}), kBankToolFailed);
  EXPECT_NE(Err().find("after the write, there is no databank file at C:\\Cluster\\New"),
            std::string::npos)
      << Err();
  EXPECT_EQ(sandbox_.Read(kBank), "Key=old\r\n");
  EXPECT_EQ(Out(), "");
}

TEST_F(BankToolTest, SetAndRemoveEndWithZeroWhenTheDatabankHoldsTheResult) {
  sandbox_.Write(kBank, "Key=YES\r\nOther=1\r\n");
  // The store takes a value that differs only in letter case as recorded.
  EXPECT_EQ(Run({"set", kBank, "key", "Yes"}), 0);
  // A value of only blanks trims to empty and is taken as a removal.
  EXPECT_EQ(Run({"set", kBank, "Other", "  "}), 0);  // a blank value removes
  EXPECT_EQ(sandbox_.Read(kBank), "Key=YES\r\n");
  // The readback reads the file and does not find the key, which is success for a removal.
  EXPECT_EQ(Run({"remove", kBank, "Absent"}), 0);
  // kMissing with an empty wanted value ends CheckWriteOutcome with 0.
  EXPECT_EQ(Run({"remove", "C:\\Cluster\\None", "K"}), 0);  // no databank holds no key
  EXPECT_EQ(Err(), "");
}

}  // namespace
}  // namespace zel
