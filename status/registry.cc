// Registration of applications in the STATUS databank and the queries that
// read it back: installed, running, how to start, this computer's ID.
#include "status/registry.h"

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"

namespace zel {
namespace {

constexpr char kRunningValue[] = "Yes";
constexpr char kStoppedValue[] = "No";

std::string RunningKey(const std::string& app) { return app + " running"; }
std::string PathKey(const std::string& app) { return app + " path"; }

bool ReadsAsRunning(const std::string& value) { return AnsiUpper(Trim(value)) == "YES"; }

// The command line other programs start this program with: its folder, "\",
// its file name without extension and ".EXE"; "" when the platform cannot
// tell where the program lies.
std::string OwnCommandLine(Platform& platform) {
  std::string program = platform.ProgramPath();
  std::string folder = DirectoryPart(program);
  std::string file = LastComponent(program);
  if (folder.empty() || file.empty()) return "";
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return folder + "\\" + file + ".EXE";
}

}  // namespace

StatusRegistry::StatusRegistry(Platform& platform, DatabankStore& store)
    : platform_(platform), store_(store) {}

void StatusRegistry::EnsureStatusDatabankLocated() {
  if (status_databank_.empty()) LocateStatusDatabank();
}

void StatusRegistry::RegisterApplication(const std::string& app) {
  for (int attempt = 1;; ++attempt) {
    EnsureStatusDatabankLocated();
    LocalTime now = platform_.Now();
    store_.Set(status_databank_, RunningKey(app), kRunningValue);
    store_.Set(status_databank_, app + " last login date", DateText(now));
    store_.Set(status_databank_, app + " last login time", TimeText(now));
    std::string command_line = OwnCommandLine(platform_);
    if (!command_line.empty()) store_.Set(status_databank_, PathKey(app), command_line);
    if (ReadsAsRunning(store_.Query(status_databank_, RunningKey(app)))) return;
    if (attempt >= kRegistrationTries) {
      store_.WriteIOLog("Registration of " + app + " in " + status_databank_ +
                        " not confirmed after " + std::to_string(kRegistrationTries) +
                        " tries; going on unregistered");
      return;
    }
    platform_.SleepMs(kRegistrationPauseMs);
  }
}

void StatusRegistry::RegisterInformation(const std::string& app, const std::string& key,
                                         const std::string& value) {
  EnsureStatusDatabankLocated();
  store_.Set(status_databank_, app + " " + key, value);
}

void StatusRegistry::RegisterWithDetails(const std::string& app, const std::string& title,
                                         const std::string& author) {
  RegisterApplication(app);
  RegisterInformation(app, "ID", title);
  RegisterInformation(app, "Author", author);
}

void StatusRegistry::UnregisterApplication(const std::string& app) {
  EnsureStatusDatabankLocated();
  store_.Set(status_databank_, RunningKey(app), kStoppedValue);
}

bool StatusRegistry::IsApplicationInstalled(const std::string& app) {
  EnsureStatusDatabankLocated();
  return !Trim(store_.Query(status_databank_, PathKey(app))).empty();
}

bool StatusRegistry::IsApplicationRunning(const std::string& app) {
  EnsureStatusDatabankLocated();
  return ReadsAsRunning(store_.Query(status_databank_, RunningKey(app)));
}

void StatusRegistry::RunApplication(const std::string& app, int show_window) {
  EnsureStatusDatabankLocated();
  std::string command_line = store_.Query(status_databank_, PathKey(app));
  // The stored command line is used as it stands: it may carry its own
  // quotes and arguments. A failed start shows only as an application that
  // never reports running.
  platform_.StartProcess(command_line, show_window);
}

std::string StatusRegistry::GetLocalId() {
  EnsureStatusDatabankLocated();
  return store_.Query(status_databank_, "Local ID");
}

std::unique_ptr<FileWatch> StatusRegistry::WatchStatusDatabank() {
  EnsureStatusDatabankLocated();
  return platform_.WatchFile(store_.ResolveDatabankPath(status_databank_));
}

void StatusRegistry::ForgetRunningState(const std::string& app) {
  std::string key = RunningKey(app);
  store_.DeCache(&key);
}

}  // namespace zel
