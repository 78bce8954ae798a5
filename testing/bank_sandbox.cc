#include "testing/bank_sandbox.h"

namespace zel {

BankSandbox::BankSandbox() {
  MakeFolder("C:\\Cluster");
  MakeFolder("C:\\Temp");
  platform_ = std::make_unique<TestPlatform>(*this);
  platform_->SetProgramPath("C:\\Cluster\\Kesta.exe");
}

BankSandbox::~BankSandbox() = default;

}  // namespace zel
