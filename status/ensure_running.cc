// Making sure another cluster program runs: start it once from its registered
// command line and wait, in one-second passes that keep processing messages,
// until its own registration marks it running.
#include <cmath>

#include "common/clock.h"
#include "status/registry.h"

namespace zel {

void StatusRegistry::EnsureApplicationRunning(const std::string& app, int state) {
  EnsureRunningWithin(app, state, nullptr);
}

bool StatusRegistry::EnsureRunningWithin(const std::string& app, int state, int* passes_left) {
  Guard();
  if (!IsApplicationInstalled(app)) return true;
  if (IsApplicationRunning(app)) return true;
  RunApplication(app, state);
  if (IsApplicationRunning(app)) return true;
  for (;;) {
    if (passes_left != nullptr && (*passes_left)-- <= 0) return false;
    const int mark = RoundToEvenSecond(TimeOfDay(platform_));
    ForgetRunningState(app);
    // The absolute difference ends a pass that crosses midnight early
    // instead of stalling it.
    for (;;) {
      platform_.PumpMessages();
      if (std::fabs(static_cast<double>(TimeOfDay(platform_)) - mark) >= 1.0) break;
      platform_.SleepMs(kPollMs);
    }
    if (IsApplicationRunning(app)) return true;
  }
}

}  // namespace zel
