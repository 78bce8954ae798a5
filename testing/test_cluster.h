// One cluster machine for tests, the last link of the chain of drive
// fixtures (cluster_sandbox.h): a throw-away drive C with a cluster's files
// (the test writes what it needs), the program at C:\Cluster\Kesta.exe, a
// TestPlatform made on it (fake clock, fake environment), and the databank
// store and status registry of "this process". NewProcess() starts over
// with empty caches and module state, as the next run of the program on
// this machine would: the clock, the faults and the hooks go on.
#ifndef ZEL_TESTING_TEST_CLUSTER_H_
#define ZEL_TESTING_TEST_CLUSTER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "databank/store.h"
#include "status/registry.h"
#include "testing/bank_sandbox.h"
#include "testing/our_process.h"

namespace zel {

class TestCluster : public BankSandbox {
 public:
  // A wait that runs this long on the fake clock has failed to end.
  static constexpr int64_t kWatchdogMs = 3LL * 3600 * 1000;

  TestCluster() {
    OnSleep(nullptr);
    NewProcess();
  }

  void NewProcess() {
    process_.reset();
    process_ = std::make_unique<OurProcess>(platform());
  }
  DatabankStore& store() { return process_->store; }
  StatusRegistry& registry() { return process_->registry; }

  // Runs `action` after every sleep of the code under test (the fake clock
  // has moved); throws when a wait outlives the watchdog.
  void OnSleep(std::function<void()> action) {
    platform().on_sleep = [this, action] {
      if (platform().slept_ms() > kWatchdogMs) throw std::runtime_error("a wait never ended");
      if (action) action();
    };
  }

  // Another program writes `contents` into the file at `path`, and every
  // watch on the file is told, as the system tells a real one.
  void OtherProgramWrites(const std::string& path, const std::string& contents) {
    WriteFile(path, contents);
    platform().NoteFileChanged(path);
  }

 private:
  std::unique_ptr<OurProcess> process_;
};

}  // namespace zel

#endif  // ZEL_TESTING_TEST_CLUSTER_H_
