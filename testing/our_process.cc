/*
 * Builds another process of ours: a store and registry on a new test platform, or on a shared one.
 */
#include "testing/our_process.h"

namespace zel {
namespace {

std::unique_ptr<TestPlatform> PlatformOf(const TempPrefix& drive, const std::string& program) {
  auto platform = std::make_unique<TestPlatform>(drive);
  platform->SetProgramPath(program);
  return platform;
}

}  // namespace

OurProcess::OurProcess(const TempPrefix& drive, const std::string& program)
    : own_platform_(PlatformOf(drive, program)),
      platform(*own_platform_),
      store(platform),
      registry(platform, store) {}

OurProcess::OurProcess(TestPlatform& platform)
    : platform(platform), store(platform), registry(platform, store) {}

}  // namespace zel
