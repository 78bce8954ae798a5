// The application status registry: the STATUS databank, where every cluster
// program says whether it runs and how it is started.
//
// The registry locates its databank once per process ("STATUS" in
// "C:\FileLoc", else the store's temporary directory & "\STATUS"), guards the
// cluster against an oversized databank by starting the maintenance program
// "Mendra", registers and unregisters programs, answers whether a program is
// installed or running, starts one, and waits for one to run. Its waits watch
// the STATUS databank and look at it whenever it changes, and once a second
// besides (a one-second pass, one_second_pass.h).
#ifndef ZEL_STATUS_REGISTRY_H_
#define ZEL_STATUS_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <string>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

// Show-window codes handed to the process start.
constexpr int kShowNoActivate = 4;     // normal window, focus stays where it is
constexpr int kShowMinNoActivate = 6;  // minimised, focus stays where it is

class StatusRegistry {
 public:
  // A STATUS databank that cannot be written must not hold the program at
  // start-up: registration is tried this many times, with this pause between
  // tries, and the run then goes on unregistered (noted in the I/O log).
  static constexpr int kRegistrationTries = 50;
  static constexpr int kRegistrationPauseMs = 100;
  // The STATUS maintenance (the start of "Mendra" and the wait until it has
  // finished) may last this many one-second passes, about ten minutes; then
  // the run goes on (noted in the I/O log). A "Mendra" that registers and
  // unregisters before it is seen running, and one that stops with the
  // databank still oversized, would otherwise hold the start for good.
  static constexpr int kMaintenancePasses = 600;

  StatusRegistry(Platform& platform, DatabankStore& store);

  // Finds (and records when missing) the STATUS databank's name, and runs the
  // size maintenance when "Mendra" is installed.
  void LocateStatusDatabank();
  // The STATUS databank's name; "" until located.
  const std::string& StatusDatabank() const { return status_databank_; }

  void RegisterApplication(const std::string& app);
  void RegisterInformation(const std::string& app, const std::string& key,
                           const std::string& value);
  void RegisterWithDetails(const std::string& app, const std::string& title,
                           const std::string& author);
  void UnregisterApplication(const std::string& app);

  bool IsApplicationInstalled(const std::string& app);
  bool IsApplicationRunning(const std::string& app);
  void RunApplication(const std::string& app, int show_window);
  std::string GetLocalId();

  // Returns at once when `app` is not installed or already runs; otherwise
  // starts it once and waits, processing messages, until it reports running:
  // its running entry is read whenever the STATUS databank changes and at the
  // end of every one-second pass. No time-out; a close request goes to the
  // close handler.
  void EnsureApplicationRunning(const std::string& app, int show_window);

 private:
  // Locates the STATUS databank the first time any call needs it.
  void EnsureStatusDatabankLocated();
  // EnsureApplicationRunning; with `passes_left`, each wait pass uses one and
  // the wait gives up (returning false) when none is left.
  bool EnsureRunningWithin(const std::string& app, int show_window, int* passes_left);
  // The size check of the STATUS databank and the maintenance it may start.
  void MaintainStatusSize();
  enum class MaintenanceEnd { kFinished, kGaveUp, kClosed };
  // The wait, holding messages, until "Mendra" has stopped and the databank
  // is small enough, for at most `passes_left` passes, or until a close
  // request.
  MaintenanceEnd WaitForMaintenance(int passes_left);
  bool MaintenanceFinished();
  // Notes in the I/O log how the maintenance wait ended when it did not see
  // the maintenance finish.
  void LogMaintenanceEnd(const std::string& how);
  // A watch on the STATUS databank's file, for the waits.
  std::unique_ptr<FileWatch> WatchStatusDatabank();
  // The STATUS databank file's length, read directly as a path.
  bool StatusFileLength(int64_t* length);
  // Drops every cached copy of "<app> running", so the next read sees the file.
  void ForgetRunningState(const std::string& app);

  Platform& platform_;
  DatabankStore& store_;
  std::string status_databank_;
};

}  // namespace zel

#endif  // ZEL_STATUS_REGISTRY_H_
