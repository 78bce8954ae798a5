// Making sure another cluster program runs: start it once from its registered
// command line and wait, in one-second passes that keep processing messages,
// until its own registration marks it running.
#include "status/one_second_pass.h"
#include "status/registry.h"

namespace zel {

void StatusRegistry::EnsureApplicationRunning(const std::string& app, int show_window) {
  EnsureRunningWithin(app, show_window, nullptr);
}

bool StatusRegistry::EnsureRunningWithin(const std::string& app, int show_window,
                                         int* passes_left) {
  EnsureStatusDatabankLocated();
  if (!IsApplicationInstalled(app)) return true;
  if (IsApplicationRunning(app)) return true;
  RunApplication(app, show_window);
  if (IsApplicationRunning(app)) return true;
  for (;;) {
    if (passes_left != nullptr && (*passes_left)-- <= 0) return false;
    const int mark = PassMark(platform_);
    ForgetRunningState(app);
    WaitOutPass(platform_, mark, PassMessages::kProcess, kPollMs);
    if (IsApplicationRunning(app)) return true;
  }
}

}  // namespace zel
