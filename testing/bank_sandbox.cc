/*
 * Builds the bare drive with just the program and temp folders, then a platform running Kesta.exe.
 */
#include "testing/bank_sandbox.h"

namespace zel {

BankSandbox::BankSandbox() : ClusterSandbox(/*bare=*/true) {
  MakeFolder(kClusterFolder);
  MakeFolder(kTempFolder);
  platform_ = std::make_unique<TestPlatform>(*this);
  platform_->SetProgramPath("C:\\Cluster\\Kesta.exe");
}

BankSandbox::~BankSandbox() = default;

}  // namespace zel
