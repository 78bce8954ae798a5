#include "tools/bank_tool.h"

#include <algorithm>

#include "tools/bank_arguments.h"

namespace zel {
namespace {

constexpr char kProgram[] = "zel-bank";

// Lines of the usage text that are no command of the table: the options.
struct OptionLine {
  const char* synopsis;
  const char* help;
};
constexpr OptionLine kOptionLines[] = {
    {"--version", "show the version"},
    {"--help", "show this text"},
};

// What every command shares, after the list of commands.
constexpr char kUsageNotes[] =
    "NAME is a databank's full name, drive and folders included, such as\n"
    "'C:\\FileLoc' or 'C:\\Cluster\\STATUS'. Keys match without regard to letter\n"
    "case. A key or value that starts with '-' goes after '--', which ends the\n"
    "options: zel-bank set -- 'C:\\Cluster\\STATUS' Offset -5\n"
    "Databanks are Windows-1252 text: an argument with a character outside it\n"
    "is refused, never stored as '?'.\n"
    "Exit status: 0 done; 1 the databank cannot be read, or does not hold what\n"
    "was asked after a write; 2 wrong usage, or an argument refused.\n";

// The help column starts this far past the longest synopsis.
constexpr size_t kHelpGap = 4;

std::string Synopsis(const BankCommand& command) {
  std::string synopsis = std::string(kProgram) + " " + command.name;
  for (BankArgument argument : command.arguments)
    synopsis += std::string(" ") + ArgumentName(argument);
  return synopsis;
}

// One entry of the usage text: "  SYNOPSIS   help", the help's further lines
// set under its first.
std::string UsageEntry(const std::string& synopsis, const std::string& help, size_t column) {
  std::string entry = "  " + synopsis + std::string(column - synopsis.size(), ' ');
  for (char c : help) {
    entry += c;
    if (c == '\n') entry += std::string(2 + column, ' ');
  }
  return entry + "\n";
}

int UsageError(Platform& platform, const std::string& message, const std::string& usage) {
  platform.WriteStderr(std::string(kProgram) + ": " + message + "\n" + usage);
  return kBankToolUsageError;
}

// Said on standard error, with status 2 but without the usage: the usage was
// right, the argument is refused.
int Refused(Platform& platform, const std::string& message) {
  platform.WriteStderr(std::string(kProgram) + ": " + message + "\n");
  return kBankToolUsageError;
}

}  // namespace

int ReportFailure(Platform& platform, const std::string& message) {
  platform.WriteStderr(std::string(kProgram) + ": " + message + "\n");
  return kBankToolFailed;
}

std::string BankUsage(const std::vector<BankCommand>& commands) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const BankCommand& command : commands) lines.emplace_back(Synopsis(command), command.help);
  for (const OptionLine& option : kOptionLines) {
    lines.emplace_back(std::string(kProgram) + " " + option.synopsis, option.help);
  }
  size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, line.first.size());
  std::string usage = "Usage:\n";
  for (const auto& line : lines) usage += UsageEntry(line.first, line.second, longest + kHelpGap);
  return usage + "\n" + kUsageNotes;
}

int RunBankTool(Platform& platform, const std::vector<std::string>& args) {
  const std::vector<BankCommand>& commands = BankCommands();
  BankToolCall call;
  const std::string problem = ParseBankToolArguments(args, commands, &call);
  if (!problem.empty()) return UsageError(platform, problem, BankUsage(commands));
  if (call.kind == BankToolCall::Kind::kHelp) {
    platform.WriteStdout(BankUsage(commands));
    return 0;
  }
  if (call.kind == BankToolCall::Kind::kVersion) {
    platform.WriteStdout(std::string(kProgram) + " " + ZEL_VERSION + "\n");
    return 0;
  }
  const BankCommand& command = *call.command;
  if (const std::string refused = RefusedOperand(command, call.operands); !refused.empty()) {
    return Refused(platform, refused);
  }
  if (!command.arguments.empty() && !platform.ArgumentsAreWhole()) {
    // Stored with '?' in their place, two different keys would be one.
    return Refused(platform,
                   "an argument holds a character that a databank cannot hold (databanks are "
                   "Windows-1252 text); nothing was read or written.");
  }
  return command.handler(platform, call.operands);
}

}  // namespace zel
