// zel-bank: reads and writes the cluster's databanks from the command line
// (see tools/bank_tool.h).
#include "platform/platform.h"
#include "tools/bank_tool.h"

int main(int argc, char** argv) {
  std::unique_ptr<zel::Platform> platform = zel::CreateNativePlatform(argc, argv);
  // Ctrl-C, SIGTERM or SIGHUP while a command runs asks it to stop once it
  // is done: a write in progress is finished (or undone), never left half
  // done. Every wait inside has a bound.
  bool stop_requested = false;
  platform->SetCloseHandler([&stop_requested] { stop_requested = true; });
  const int status = zel::RunBankTool(*platform, platform->Arguments());
  platform->PumpMessages();
  if (stop_requested) {
    platform->WriteStderr("zel-bank: interrupted; the command was finished first.\n");
  }
  return status;
}
