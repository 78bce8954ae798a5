// Making sure another cluster program runs: start it once from its registered
// command line and wait, processing messages, until its own registration
// marks it running. The wait looks at the program's running entry whenever
// the STATUS databank changes, and once a second besides, for changes that
// the watch on the databank cannot report.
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
  // Watched from before the start, so that a registration made right after
  // the look below is not missed.
  std::unique_ptr<FileWatch> watch = WatchStatusDatabank();
  RunApplication(app, show_window);
  if (IsApplicationRunning(app)) return true;
  for (;;) {
    if (passes_left != nullptr && (*passes_left)-- <= 0) return false;
    const int mark = PassMark(platform_);
    PassEnd end;
    do {
      ForgetRunningState(app);
      end = WaitWithinPass(platform_, *watch, mark, PassMessages::kProcess);
      if (IsApplicationRunning(app)) return true;
    } while (end != PassEnd::kOver);
  }
}

}  // namespace zel
