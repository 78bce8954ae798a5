// The application status registry: the STATUS databank, where every cluster
// program says whether it runs and how it is started.
//
// The registry locates its databank once per process ("STATUS" in
// "C:\FileLoc", else the store's temporary directory & "\STATUS"), guards the
// cluster against an oversized databank by starting the maintenance program
// "Mendra", registers and unregisters programs, answers whether a program is
// installed or running, starts one, and waits for one to run.
#ifndef ZEL_STATUS_REGISTRY_H_
#define ZEL_STATUS_REGISTRY_H_

#include <string>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

// Show-window codes handed to the process start.
constexpr int kShowNoActivate = 4;       // normal window, focus stays where it is
constexpr int kShowMinNoActivate = 6;    // minimised, focus stays where it is

class StatusRegistry {
 public:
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
  void RunApplication(const std::string& app, int state);
  std::string GetLocalId();

  // Returns at once when `app` is not installed or already runs; otherwise
  // starts it once and waits, in one-second passes that process messages,
  // until it reports running.
  void EnsureApplicationRunning(const std::string& app, int state);

 private:
  void Guard();

  Platform& platform_;
  DatabankStore& store_;
  std::string status_databank_;
};

}  // namespace zel

#endif  // ZEL_STATUS_REGISTRY_H_
