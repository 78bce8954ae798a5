#include "testing/bank_sandbox.h"

#include "databank/owner_marks.h"

namespace zel {

BankSandbox::BankSandbox() {
  MakeFolder("C:\\Cluster");
  MakeFolder("C:\\Temp");
  platform_ = std::make_unique<TestPlatform>(*this);
  platform_->SetProgramPath("C:\\Cluster\\Kesta.exe");
}

BankSandbox::~BankSandbox() = default;

void BankSandbox::WriteSwapOf(const std::string& databank, const std::string& swap,
                              const std::string& contents) const {
  WriteFile(swap, contents);
  std::unique_ptr<Platform> native = CreateNativePlatformOnPrefix(prefix());
  FileInfo info;
  if (native->Stat(swap, &info))
    WriteFile(OwnerMarkPath(swap, databank, info.id), databank + "\r\n");
}

}  // namespace zel
