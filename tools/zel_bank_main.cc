// zel-bank: reads and writes the cluster's databanks from the command line
// (see databank/bank_tool.h).
#include "databank/bank_tool.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<zel::Platform> platform = zel::CreateNativePlatform(argc, argv);
  return zel::RunBankTool(*platform, platform->Arguments());
}
