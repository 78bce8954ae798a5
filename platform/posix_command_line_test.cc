/*
 * Table-driven checks of ProgramCandidates and SplitArguments; each result is flattened into one
 * string so a whole list compares in one EXPECT_EQ and prints readably on failure.
 */
#include "platform/posix_command_line.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Each candidate is written as "[program|arguments]", so empty arguments show as "|]".
std::string Describe(const std::vector<ProgramCandidate>& candidates) {
  std::string out;
  for (const ProgramCandidate& c : candidates) out += "[" + c.program + "|" + c.arguments + "]";
  return out;
}

TEST(CommandLineTest, ProgramCandidatesInWindowsOrder) {
  // In "C:\Cluster\prog. x" the first candidate drops the trailing dot, while the whole line gets
  // no ".exe" because its last component already has a dot.
  struct Case {
    const char* line;
    const char* candidates;
  } cases[] = {
      {R"(C:\Cluster\ZELC.EXE)", R"([C:\Cluster\ZELC.EXE|])"},
      {R"("C:\Program Files\ZELC.EXE" -a "b c")", R"([C:\Program Files\ZELC.EXE| -a "b c"])"},
      {R"("C:\Program Files\ZELC" x)", R"([C:\Program Files\ZELC.exe| x])"},
      {R"("C:\no closing quote)", R"([C:\no closing quote.exe|])"},
      {R"(C:\Program Files\Sub Dir\prog name)", R"([C:\Program.exe|Files\Sub Dir\prog name])"
                                                R"([C:\Program Files\Sub.exe|Dir\prog name])"
                                                R"([C:\Program Files\Sub Dir\prog.exe|name])"
                                                R"([C:\Program Files\Sub Dir\prog name.exe|])"},
      {"  C:\\run.bat\t a  b", "[C:\\run.bat| a  b][C:\\run.bat\t a| b][C:\\run.bat\t a  b|]"},
      {R"(C:\dir.d\prog)", R"([C:\dir.d\prog.exe|])"},
      {R"(C:\Cluster\prog. x)", R"([C:\Cluster\prog|x][C:\Cluster\prog. x|])"},
      {"", ""},
      {"   ", ""},
      {R"("")", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(ProgramCandidates(c.line)), c.candidates) << c.line;
}

// Each argument is written as "<a>", so empty arguments stay visible: "" "" gives "<><>".
std::string Joined(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& a : arguments) out += "<" + a + ">";
  return out;
}

TEST(CommandLineTest, ArgumentsSplitByTheRuntimeRules) {
  // A backslash before the closing quote escapes it, so "C:\Temp\" x is one argument; doubling the
  // backslash closes the quote instead.
  struct Case {
    const char* text;
    const char* arguments;
  } cases[] = {
      {"a b\t c  ", "<a><b><c>"},
      {R"("a b" c)", "<a b><c>"},
      {R"(x"y z"w)", "<xy zw>"},
      {R"("")", "<>"},
      {R"("" "")", "<><>"},
      {R"(a\b\\c)", R"(<a\b\\c>)"},
      {R"(a\"b)", R"(<a"b>)"},
      {R"(a\\"b c")", R"(<a\b c>)"},
      {R"(a\\\"b)", R"(<a\"b>)"},
      {R"(a\\\\"b")", R"(<a\\b>)"},
      {R"("a""b" c)", R"(<a"b><c>)"},
      {R"("C:\Temp\" x)", R"(<C:\Temp" x>)"},
      {R"("C:\Temp\\" x)", R"(<C:\Temp\><x>)"},
      {R"("open x)", "<open x>"},
      {"", ""},
  };
  // The input text is printed on failure to name the case.
  for (const Case& c : cases) EXPECT_EQ(Joined(SplitArguments(c.text)), c.arguments) << c.text;
}

}  // namespace
}  // namespace zel
