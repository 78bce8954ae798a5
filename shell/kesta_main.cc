// Kesta, the handler of zel: URLs: forwards its command text to the cluster
// main program "ZELC" as a "DO" command, then ends. Every argument is command
// text; the program has no options of its own.
#include <memory>

#include "platform/platform.h"
#include "shell/relay.h"

int main(int argc, char** argv) {
  std::unique_ptr<zel::Platform> platform = zel::CreateNativePlatform(argc, argv);
  zel::Relay(*platform).Run();
  return 0;
}
