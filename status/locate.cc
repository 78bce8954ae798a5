// Where the STATUS databank lies, and the guard against an oversized one: when
// the maintenance program "Mendra" is installed and the databank has grown
// past 30 KB, the user is warned, "Mendra" is started and the start-up waits
// until it has finished and the databank is below 50 KB. The wait looks at
// the databank whenever it changes and once a second besides; it processes no
// messages, but a close request ends it.
#include "status/one_second_pass.h"
#include "status/registry.h"

namespace zel {
namespace {

constexpr const char* kFileLocations = kFileLocationDatabank;  // databank/file_locations.h
constexpr char kStatusKey[] = "STATUS";
constexpr char kMaintenanceApp[] = "Mendra";
constexpr int64_t kSizeLimit = 30 * 1024;    // larger starts the maintenance
constexpr int64_t kResumeLimit = 50 * 1024;  // the wait cannot end at this size or above
constexpr char kWarningTitle[] = "ZEL STATUS subsystem";
constexpr char kWarningText[] =
    "The STATUS databank size has been determined to be too big (over 30k), which would "
    "otherwise cause this application to stop responding. "
    "\r\n\r\n"
    "This application will now wait until the error is repaired and then resume loading."
    "\r\n\r\n"
    "Press OK to begin.";

}  // namespace

void StatusRegistry::LocateStatusDatabank() {
  std::string name = store_.Query(kFileLocations, kStatusKey);
  if (name.empty()) {
    name = store_.TempDir() + "\\STATUS";
    store_.Set(kFileLocations, kStatusKey, name);
  }
  status_databank_ = name;
  MaintainStatusSize();
}

bool StatusRegistry::StatusFileLength(int64_t* length) {
  FileInfo info;
  if (!platform_.Stat(status_databank_, &info)) return false;
  *length = info.size;
  return true;
}

void StatusRegistry::MaintainStatusSize() {
  if (!IsApplicationInstalled(kMaintenanceApp)) return;
  int64_t length = 0;
  if (!StatusFileLength(&length) || length <= kSizeLimit) return;
  platform_.ShowWarning(kWarningText, kWarningTitle);

  const std::string gave_up =
      "not finished after " + std::to_string(kMaintenancePasses) + " seconds";
  int passes_left = kMaintenancePasses;
  if (!EnsureRunningWithin(kMaintenanceApp, kShowMinNoActivate, &passes_left)) {
    LogMaintenanceEnd(gave_up);
    return;
  }
  switch (WaitForMaintenance(passes_left)) {
    case MaintenanceEnd::kFinished:
      break;
    case MaintenanceEnd::kGaveUp:
      LogMaintenanceEnd(gave_up);
      break;
    case MaintenanceEnd::kClosed:
      LogMaintenanceEnd("no longer waited for: a close request came");
      break;
  }
}

StatusRegistry::MaintenanceEnd StatusRegistry::WaitForMaintenance(int passes_left) {
  // No messages are processed here: the start-up is held as a whole. The
  // mark 0 ends the first pass at once, except in the first second after
  // midnight. Watched from here on: the first pass looks at once, so nothing
  // done before is missed.
  std::unique_ptr<FileWatch> watch = WatchStatusDatabank();
  int mark = 0;
  for (;;) {
    if (passes_left-- <= 0) return MaintenanceEnd::kGaveUp;
    PassEnd end;
    do {
      end = WaitWithinPass(platform_, *watch, mark, PassMessages::kHold);
      if (end == PassEnd::kClosed) return MaintenanceEnd::kClosed;
      if (end == PassEnd::kOver) mark = PassMark(platform_);
      if (MaintenanceFinished()) return MaintenanceEnd::kFinished;
    } while (end != PassEnd::kOver);
  }
}

bool StatusRegistry::MaintenanceFinished() {
  int64_t length = 0;
  if (StatusFileLength(&length) && length >= kResumeLimit) return false;
  // "Mendra" may unregister within the second of an earlier read and without
  // changing the file's length; read its state from the file.
  ForgetRunningState(kMaintenanceApp);
  return !IsApplicationRunning(kMaintenanceApp);
}

void StatusRegistry::LogMaintenanceEnd(const std::string& how) {
  store_.WriteIOLog("STATUS maintenance of " + status_databank_ + " by " + kMaintenanceApp + " " +
                    how + "; going on");
}

}  // namespace zel
