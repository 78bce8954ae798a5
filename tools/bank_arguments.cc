/*
 * Checks zel-bank's arguments before any databank is touched. ParseBankToolArguments separates
 * options from words, looks up the first word in the command table, compares the operand count
 * with that entry's argument kinds, and runs each operand through the check for its kind. It
 * returns the first problem it finds as a sentence. RefusedOperand is a separate check the caller
 * makes on operands that already parsed, for NAME operands that reach a device. Every helper
 * returns "" for "no problem", so the first non-empty string ends a check.
 */
#include "tools/bank_arguments.h"

#include <string_view>

#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"

namespace zel {
namespace {

// Once this word is seen, nothing after it is an option, so "set -- NAME Offset -5" keeps "-5" as
// a value.
constexpr char kOptionsEnd[] = "--";

// A lone "-" is one character long, so it is taken as a word, not an option.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Why `name` does not name a databank file; "" when it does.
std::string NameProblem(const std::string& name) {
  // The checks run on the trimmed name, but the messages quote the name as given, so the user sees
  // their own spaces.
  const std::string_view trimmed = TrimView(name);
  if (trimmed.empty()) return "the databank name is empty.";
  if (!FromDriveRoot(trimmed)) {
    return "'" + name +
           "' is not a full databank name: give its drive and folders, as in "
           "'C:\\Cluster\\STATUS' (a name without a drive would be looked for in zel-bank's own "
           "folder).";
  }
  // A trailing separator, as in "C:\Cluster\", names a folder rather than a file.
  if (IsPathSeparator(trimmed.back())) {
    return "'" + name +
           "' names a folder: give the databank file's name, as in "
           "'C:\\Cluster\\STATUS'.";
  }
  return "";
}

// Why the store would refuse an entry, as a sentence; "" when it would not.
std::string RefusalProblem(EntryRefusal refusal) {
  // A key line break and a value line break share one message; kNone falls through to "".
  switch (refusal) {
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

// Why `key` cannot be given to the store; "" when it can. The store would
// refuse it without a word.
std::string KeyProblem(const std::string& key) {
  // An all-blank key is caught here by name. The key is then paired with an empty value, so any
  // refusal comes from the key alone.
  if (Trim(key).empty()) return "the key is empty.";
  return RefusalProblem(RefuseEntry(key, ""));
}

// Why `value` cannot be given to the store; "" when it can.
std::string ValueProblem(const std::string& value) {
  // The value is paired with an empty key for the same reason, so only the value's own faults
  // show.
  return RefusalProblem(RefuseEntry("", value));
}

std::string ArgumentProblem(BankArgument argument, const std::string& operand) {
  switch (argument) {
    case BankArgument::kName:
      return NameProblem(operand);
    case BankArgument::kKey:
      return KeyProblem(operand);
    case BankArgument::kValue:
      return ValueProblem(operand);
  }
  return "";
}

// For example, ("set", 2, 3) gives "'set' takes 3 arguments, not 2.", and an expected count of 1
// drops the plural "s".
std::string CountProblem(const std::string& command, size_t given, size_t expected) {
  return "'" + command + "' takes " + std::to_string(expected) + " argument" +
         (expected == 1 ? "" : "s") + ", not " + std::to_string(given) + ".";
}

// A linear search on exact, case-sensitive names; the first match wins, and it returns nullptr
// when none matches.
const BankCommand* FindCommand(const std::vector<BankCommand>& commands, const std::string& name) {
  for (const BankCommand& command : commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace

const char* ArgumentName(BankArgument argument) {
  switch (argument) {
    case BankArgument::kName:
      return "NAME";
    case BankArgument::kKey:
      return "KEY";
    case BankArgument::kValue:
      return "VALUE";
  }
  return "";
}

std::string ParseBankToolArguments(const std::vector<std::string>& args,
                                   const std::vector<BankCommand>& commands, BankToolCall* call) {
  *call = BankToolCall();
  std::vector<std::string> words;
  std::string option;  // --help, -h or --version, when given
  bool options_ended = false;
  // Options are recognised anywhere before "--", even after the command word. So "set --help"
  // collects "--help" and then fails below with "--help takes no arguments."
  for (const std::string& arg : args) {
    if (!options_ended && arg == kOptionsEnd) {
      options_ended = true;
    } else if (!options_ended && IsOption(arg)) {
      if (arg != "--help" && arg != "-h" && arg != "--version") {
        return "unknown option '" + arg +
               "'. A databank name is a full name, as in 'C:\\Cluster\\STATUS'; a key or value "
               "that starts with '-' goes after '--', as in: zel-bank set -- "
               "'C:\\Cluster\\STATUS' Offset -5";
      }
      // A second recognised option is refused, e.g. "--help --version" gives "--help takes no
      // arguments."
      if (!option.empty()) return option + " takes no arguments.";
      option = arg;
    } else {
      words.push_back(arg);
    }
  }
  if (!option.empty()) {
    if (!words.empty()) return option + " takes no arguments.";
    // Here call->command stays nullptr; only kCommand calls carry a table entry.
    call->kind = option == "--version" ? BankToolCall::Kind::kVersion : BankToolCall::Kind::kHelp;
    return "";
  }
  if (words.empty()) return "no command given.";
  // The word "help" is matched before the table lookup.
  if (words[0] == "help") {
    if (words.size() != 1) return "help takes no arguments.";
    call->kind = BankToolCall::Kind::kHelp;
    return "";
  }
  call->command = FindCommand(commands, words[0]);
  if (call->command == nullptr) return "unknown command '" + words[0] + "'.";
  // The operands are every word after the command, with any "--" already dropped by the loop.
  call->operands.assign(words.begin() + 1, words.end());
  const std::vector<BankArgument>& expected = call->command->arguments;
  if (call->operands.size() != expected.size()) {
    return CountProblem(words[0], call->operands.size(), expected.size());
  }
  // Operands are checked in order, and only the first problem is reported.
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string problem = ArgumentProblem(expected[i], call->operands[i]);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string RefusedOperand(const BankCommand& command, const std::vector<std::string>& operands) {
  // Only NAME positions are checked, and only up to the shorter of the two lists, so a short
  // operand list never reads past its end.
  for (size_t i = 0; i < command.arguments.size() && i < operands.size(); ++i) {
    if (command.arguments[i] != BankArgument::kName) continue;
    // The name is trimmed before the device test, and the message quotes the trimmed form.
    const std::string name = Trim(operands[i]);
    if (NamesReservedDevice(name)) {
      return "'" + name +
             "' names a device (such as CON, NUL, COM1 or LPT1), not a databank file; nothing "
             "was read or written.";
    }
  }
  return "";
}

}  // namespace zel
