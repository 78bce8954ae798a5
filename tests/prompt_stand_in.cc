// A stand-in for a cluster program that registers as running the moment it
// starts, for the cold-start benchmark (scripts/bench-cold-start.sh) and the
// Windows test of it (tests/wine/cold_start_test.sh); never installed with the
// product. Copied into the cluster under the name the cluster starts it by
// (ZELC.EXE on Windows; ZELC on Linux, where the relay starts
// "C:\Cluster\ZELC.EXE" as C:\Cluster\ZELC), it sets "<name> running" to "Yes"
// in the STATUS databank that "C:\FileLoc" names, through the databank store
// as the cluster's programs write, and then appends to "<name>.yes" beside
// itself the time right after that write: microseconds since 1970 by the
// system clock, one line per start.
#include <chrono>
#include <memory>
#include <string>

#include "common/paths.h"
#include "databank/store.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<zel::Platform> platform = zel::CreateNativePlatform(argc, argv);
  zel::DatabankStore store(*platform);
  const std::string program = platform->ProgramPath();
  std::string name = zel::LastComponent(program);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const std::string status = store.Query(zel::kFileLocationDatabank, "STATUS");
  if (program.empty() || status.empty()) {
    platform->WriteStderr(name + ": no STATUS databank named in C:\\FileLoc\n");
    return 1;
  }
  store.Set(status, name + " running", "Yes");
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  const long long micros =
      std::chrono::duration_cast<std::chrono::microseconds>(since_1970).count();
  const std::string stamps = zel::DirectoryPart(program) + "\\" + name + ".yes";
  return zel::Written(platform->Append(stamps, std::to_string(micros) + "\n")) ? 0 : 1;
}
