#include "status/one_second_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/clock.h"

namespace zel {
namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

// Milliseconds until the pass marked `mark` is over by the clock, or until
// midnight, where the time of day falls back and the pass ends early; at
// least 1.
int RestOfPassMs(const LocalTime& now, int mark) {
  const int64_t ms_of_day =
      ((now.hour * 60LL + now.minute) * 60 + now.second) * 1000 + now.nanosecond / 1000000;
  const int64_t rest = std::min<int64_t>((mark + 1) * 1000LL - ms_of_day, kMsPerDay - ms_of_day);
  return rest < 1 ? 1 : static_cast<int>(rest);
}

}  // namespace

int PassMark(Platform& platform) { return RoundToEvenSecond(TimeOfDay(platform.Now())); }

PassEnd WaitWithinPass(Platform& platform, FileWatch& watch, int mark, PassMessages messages) {
  const WaitMessages wake =
      messages == PassMessages::kProcess ? WaitMessages::kWake : WaitMessages::kIgnore;
  for (;;) {
    if (messages == PassMessages::kProcess) platform.PumpMessages();
    const LocalTime now = platform.Now();
    if (std::fabs(static_cast<double>(TimeOfDay(now)) - mark) >= 1.0) return PassEnd::kOver;
    // Waited for the rest of the pass; the look at the clock after the wait
    // tells whether it is over (the clock may have been set meanwhile).
    switch (watch.Wait(RestOfPassMs(now, mark), wake)) {
      case WakeReason::kChanged:
        return PassEnd::kChanged;
      case WakeReason::kCloseRequested:
        if (messages == PassMessages::kHold) return PassEnd::kClosed;
        break;  // the close handler runs at the next processing of messages
      case WakeReason::kMessages:
      case WakeReason::kBound:
        break;
    }
  }
}

}  // namespace zel
