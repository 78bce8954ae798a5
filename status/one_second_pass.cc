#include "status/one_second_pass.h"

#include <cmath>

#include "common/clock.h"

namespace zel {

int PassMark(Platform& platform) { return RoundToEvenSecond(TimeOfDay(platform.Now())); }

void WaitOutPass(Platform& platform, int mark, PassMessages messages, int poll_ms) {
  for (;;) {
    if (messages == PassMessages::kProcess) platform.PumpMessages();
    if (std::fabs(static_cast<double>(TimeOfDay(platform.Now())) - mark) >= 1.0) return;
    platform.SleepMs(poll_ms);
  }
}

}  // namespace zel
