// Where the STATUS databank lies, and the guard against an oversized one: when
// the maintenance program "Mendra" is installed and the databank has grown
// past 30 KB, the user is warned, "Mendra" is started and the start-up waits
// until it has finished and the databank is below 50 KB.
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

  int passes_left = kMaintenancePasses;
  bool gave_up = !EnsureRunningWithin(kMaintenanceApp, kShowMinNoActivate, &passes_left);
  // Passes until "Mendra" has stopped and the databank is small enough. No
  // messages are processed here: the start-up is held as a whole. The mark 0
  // ends the first pass at once, except in the first second after midnight.
  int mark = 0;
  while (!gave_up) {
    if (passes_left-- <= 0) {
      gave_up = true;
      break;
    }
    WaitOutPass(platform_, mark, PassMessages::kHold, kPollMs);
    mark = PassMark(platform_);
    if (StatusFileLength(&length) && length >= kResumeLimit) continue;
    // "Mendra" may unregister within the second of an earlier read and
    // without changing the file's length; read its state from the file.
    ForgetRunningState(kMaintenanceApp);
    if (IsApplicationRunning(kMaintenanceApp)) continue;
    break;
  }
  if (gave_up) {
    store_.WriteIOLog("STATUS maintenance of " + status_databank_ + " by " + kMaintenanceApp +
                      " not finished after " + std::to_string(kMaintenancePasses) +
                      " seconds; going on");
  }
}

}  // namespace zel
