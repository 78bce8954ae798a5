// A test program that makes one databank store operation through the store
// that kesta and zel-bank use, with the databank name exactly as given (a
// relative name included, as kesta takes names from C:\FileLoc), and nothing
// around it: for tests that need our store as a process of its own.
//
// Usage: store_client set NAME KEY VALUE | remove NAME KEY | query NAME KEY
// A query prints the value and a line end. Exit status 0, or 2 for wrong
// usage.
#include <memory>
#include <string>
#include <vector>

#include "databank/store.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<zel::Platform> platform = zel::CreateNativePlatform(argc, argv);
  const std::vector<std::string> args = platform->Arguments();
  zel::DatabankStore store(*platform);
  if (args.size() == 4 && args[0] == "set") {
    store.Set(args[1], args[2], args[3]);
  } else if (args.size() == 3 && args[0] == "remove") {
    store.RemoveEntry(args[1], args[2]);
  } else if (args.size() == 3 && args[0] == "query") {
    platform->WriteStdout(store.Query(args[1], args[2]) + "\n");
  } else {
    platform->WriteStderr(
        "usage: store_client set NAME KEY VALUE | remove NAME KEY | query NAME KEY\n");
    return 2;
  }
  return 0;
}
