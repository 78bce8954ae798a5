/*
 * Turns the tool's raw arguments into a BankToolCall, or explains in one sentence for the user the
 * first reason they are wrong usage. ParseBankToolArguments first splits options from words up to
 * "--". It then takes the first word as the command and checks the operand count against
 * ExpectedOperands. Only after that does it check the databank name with NameProblem and the key
 * and value with EntryProblem, so each later check can rely on the count being right.
 */
#include "databank/bank_tool_arguments.h"

#include <string_view>

#include "common/text.h"
#include "databank/entry_format.h"

namespace zel {
namespace {

constexpr char kOptionsEnd[] = "--";

// The number of arguments each command takes after its name; -1 for no
// command.
int ExpectedOperands(const std::string& command) {
  if (command == "locks") return 0;
  if (command == "list") return 1;
  if (command == "query" || command == "remove") return 2;
  if (command == "set") return 3;
  return -1;
}

// A lone "-" is not an option, so it passes as a word, for example as a value.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Why `name` does not name a databank file; "" when it does.
std::string NameProblem(const std::string& name) {
  const std::string_view trimmed = TrimView(name);
  if (trimmed.empty()) return "the databank name is empty.";
  // A full name is a letter, ":" and a slash or backslash: "C:\Cluster\STATUS" passes, while
  // "STATUS" and "C:STATUS" do not.
  const bool full = trimmed.size() >= 3 && IsAsciiLetter(trimmed[0]) && trimmed[1] == ':' &&
                    IsSeparator(trimmed[2]);
  if (!full) {
    return "'" + name +
           "' is not a full databank name: give its drive and folders, as in "
           "'C:\\Cluster\\STATUS' (a name without a drive would be looked for in zel-bank's own "
           "folder).";
  }
  // A trailing separator, as in "C:\Cluster\", leaves no file name.
  if (IsSeparator(trimmed.back())) {
    return "'" + name +
           "' names a folder: give the databank file's name, as in "
           "'C:\\Cluster\\STATUS'.";
  }
  return "";
}

// Why `key` (and the value of "set") cannot be given to the store; "" when
// they can. The store would refuse them without a word.
std::string EntryProblem(const std::string& key, std::string_view value) {
  if (Trim(key).empty()) return "the key is empty.";
  // For "remove" the value passed is empty, so only the key can be refused for a line break.
  switch (RefuseEntry(key, value)) {
    case EntryRefusal::kKeyHasEquals:
      return "a key cannot contain '='.";
    case EntryRefusal::kKeyHasLineBreak:
    case EntryRefusal::kValueHasLineBreak:
      return "keys and values cannot contain line breaks.";
    case EntryRefusal::kNone:
      break;
  }
  return "";
}

std::string CountProblem(const std::string& command, size_t given, int expected) {
  return "'" + command + "' takes " + std::to_string(expected) + " argument" +
         (expected == 1 ? "" : "s") + ", not " + std::to_string(given) + ".";
}

}  // namespace

std::string ParseBankToolArguments(const std::vector<std::string>& args, BankToolCall* call) {
  *call = BankToolCall();
  std::vector<std::string> words;
  std::string option;  // --help, -h or --version, when given
  bool options_ended = false;
  for (const std::string& arg : args) {
    // Only the first "--" ends the options; a later one is kept as a word.
    if (!options_ended && arg == kOptionsEnd) {
      options_ended = true;
    } else if (!options_ended && IsOption(arg)) {
      if (arg != "--help" && arg != "-h" && arg != "--version") {
        return "unknown option '" + arg +
               "'. A databank name is a full name, as in 'C:\\Cluster\\STATUS'; a key or value "
               "that starts with '-' goes after '--', as in: zel-bank set -- "
               "'C:\\Cluster\\STATUS' Offset -5";
      }
      // A second option, even the same one repeated, is refused.
      if (!option.empty()) return option + " takes no arguments.";
      option = arg;
    } else {
      words.push_back(arg);
    }
  }
  if (!option.empty()) {
    if (!words.empty()) return option + " takes no arguments.";
    call->kind = option == "--version" ? BankToolCall::Kind::kVersion : BankToolCall::Kind::kHelp;
    return "";
  }
  if (words.empty()) return "no command given.";
  // The word "help" counts as the help option only when it is the command and stands alone.
  if (words[0] == "help") {
    if (words.size() != 1) return "help takes no arguments.";
    call->kind = BankToolCall::Kind::kHelp;
    return "";
  }
  call->command = words[0];
  call->operands.assign(words.begin() + 1, words.end());
  const std::vector<std::string>& operands = call->operands;
  const int expected = ExpectedOperands(call->command);
  if (expected < 0) return "unknown command '" + call->command + "'.";
  if (operands.size() != static_cast<size_t>(expected)) {
    return CountProblem(call->command, operands.size(), expected);
  }
  if (expected == 0) return "";
  const std::string name_problem = NameProblem(operands[0]);
  // "list" needs only a valid name; "query", "remove" and "set" go on to the key checks.
  if (!name_problem.empty() || expected == 1) return name_problem;
  return EntryProblem(operands[1], expected == 3 ? std::string_view(operands[2]) : "");
}

}  // namespace zel
