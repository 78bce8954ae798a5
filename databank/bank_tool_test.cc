/*
 * Drives RunBankTool through the sandbox's TestPlatform and checks its exit status, its captured
 * standard output and error, and the databank file's bytes on disk. The fixture writes C:\FileLoc
 * with a temporary path first. The tests then run commands in order against the one databank
 * kBank, so later expectations depend on what earlier calls wrote.
 */
#include "databank/bank_tool.h"

#include <gtest/gtest.h>

#include "databank/bank_sandbox.h"

namespace zel {
namespace {

constexpr char kBank[] = "C:\\Cluster\\STATUS";

class BankToolTest : public ::testing::Test {
 protected:
  BankToolTest() { sandbox_.Write("C:\\FileLoc", "Temporary path=C:\\Temp\r\n"); }
  int Run(std::vector<std::string> args) { return RunBankTool(sandbox_.platform(), args); }
  const std::string& Out() { return sandbox_.platform().stdout_text(); }
  const std::string& Err() { return sandbox_.platform().stderr_text(); }
  BankSandbox sandbox_;
};

TEST_F(BankToolTest, WrongUsageIsExplainedOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"list"}, "unknown command 'list'"},
      {{"query", kBank}, "'query' takes 2 arguments, not 1"},
      {{"set", kBank, "k"}, "'set' takes 3 arguments, not 2"},
      {{"remove", kBank, "k", "v"}, "'remove' takes 2 arguments, not 3"},
      {{"query", " ", "k"}, "the databank name is empty"},
      {{"set", kBank, "", "v"}, "the key is empty"},
      {{"set", kBank, "a=b", "v"}, "a key cannot contain '='"},
      {{"set", kBank, "k", "v\nw"}, "cannot contain line breaks"},
      {{"--help", "x"}, "--help takes no arguments"},
  };
  // Each case gets a fresh sandbox so its captured output starts empty and its checks see only
  // that call's text.
  for (const Case& c : cases) {
    BankSandbox sandbox;
    EXPECT_EQ(RunBankTool(sandbox.platform(), c.args), kBankToolUsageError) << c.message;
    EXPECT_NE(sandbox.platform().stderr_text().find(c.message), std::string::npos)
        << sandbox.platform().stderr_text();
    EXPECT_NE(sandbox.platform().stderr_text().find("Usage:"), std::string::npos);
    EXPECT_EQ(sandbox.platform().stdout_text(), "");
  }
}

TEST_F(BankToolTest, HelpGoesToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), 0);
  // rfind at position 0 checks that the output starts with the usage text.
  EXPECT_EQ(Out().rfind("Usage:", 0), 0u);
  EXPECT_EQ(Err(), "");
}

TEST_F(BankToolTest, SetQueryAndRemoveWorkOnTheStore) {
  EXPECT_EQ(Run({"set", kBank, "Key", "Caf\xE9 value"}), 0);
  // The store writes each entry as key=value with a CRLF line end.
  EXPECT_EQ(sandbox_.Read(kBank), "Key=Caf\xE9 value\r\n");
  EXPECT_EQ(Run({"query", kBank, "KEY"}), 0);
  EXPECT_EQ(Out(), "Caf\xE9 value\n");
  EXPECT_EQ(Run({"remove", kBank, "key"}), 0);
  EXPECT_EQ(sandbox_.Read(kBank), "");
  EXPECT_EQ(Run({"query", kBank, "key"}), 0);
  // Out() accumulates across calls, so the earlier value is followed by the empty line of the
  // absent key.
  EXPECT_EQ(Out(), "Caf\xE9 value\n\n");          // an absent key prints an empty line
  EXPECT_EQ(Run({"query", "STATUS", "key"}), 0);  // relative to the program's folder
  EXPECT_EQ(Err(), "");
}

}  // namespace
}  // namespace zel
