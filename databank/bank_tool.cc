#include "databank/bank_tool.h"

#include "common/text.h"
#include "databank/store.h"

namespace zel {
namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  zel-bank query NAME KEY        print the value of KEY (an empty line when absent)\n"
    "  zel-bank set NAME KEY VALUE    store VALUE under KEY (an empty VALUE removes it)\n"
    "  zel-bank remove NAME KEY       remove the entries of KEY\n"
    "  zel-bank --help                show this text\n"
    "\n"
    "NAME is a databank name, such as 'C:\\FileLoc', or a name relative to the\n"
    "program's folder. Keys match without regard to letter case.\n";

int UsageError(Platform& platform, const std::string& message) {
  platform.WriteStderr("zel-bank: " + message + "\n" + kUsage);
  return kBankToolUsageError;
}

// The number of arguments each command takes after its name.
int ExpectedArguments(const std::string& command) {
  if (command == "query" || command == "remove") return 2;
  if (command == "set") return 3;
  return -1;
}

}  // namespace

int RunBankTool(Platform& platform, const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(platform, "no command given.");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() != 1) return UsageError(platform, "--help takes no arguments.");
    platform.WriteStdout(kUsage);
    return 0;
  }
  int expected = ExpectedArguments(command);
  if (expected < 0) return UsageError(platform, "unknown command '" + command + "'.");
  if (static_cast<int>(args.size()) - 1 != expected) {
    return UsageError(platform, "'" + command + "' takes " + std::to_string(expected) +
                                    " arguments, not " + std::to_string(args.size() - 1) + ".");
  }
  const std::string& name = args[1];
  const std::string& key = args[2];
  if (Trim(name).empty()) return UsageError(platform, "the databank name is empty.");
  if (Trim(key).empty()) return UsageError(platform, "the key is empty.");
  if (key.find('=') != std::string::npos) return UsageError(platform, "a key cannot contain '='.");
  if (HasLineBreak(key) || (command == "set" && HasLineBreak(args[3]))) {
    return UsageError(platform, "keys and values cannot contain line breaks.");
  }

  DatabankStore store(platform);
  if (command == "query") {
    platform.WriteStdout(store.Query(name, key) + "\n");
  } else if (command == "set") {
    store.Set(name, key, args[3]);
  } else {
    store.RemoveEntry(name, key);
  }
  return 0;
}

}  // namespace zel
