// One cluster machine for tests, the last link of the chain of drive
// fixtures: a throw-away drive C (TempPrefix) with a cluster's files
// (ClusterSandbox, bare: the test writes what it needs) and the program at
// C:\Cluster\Kesta.exe, a TestPlatform made on it (fake clock, fake
// environment), and the databank store and status registry of "this
// process". NewProcess() starts over with empty caches and module state, as a
// second program (or a second run) would.
#ifndef ZEL_TESTING_TEST_CLUSTER_H_
#define ZEL_TESTING_TEST_CLUSTER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "databank/store.h"
#include "status/registry.h"
#include "testing/cluster_sandbox.h"
#include "testing/test_platform.h"

namespace zel {

class TestCluster {
 public:
  // A wait that runs this long on the fake clock has failed to end.
  static constexpr int64_t kWatchdogMs = 3LL * 3600 * 1000;

  TestCluster() {
    drive.MakeFolder("C:\\Cluster");
    OnSleep(nullptr);
    NewProcess();
  }

  void NewProcess() {
    registry.reset();
    store = std::make_unique<DatabankStore>(platform);
    registry = std::make_unique<StatusRegistry>(platform, *store);
  }

  // Runs `action` after every sleep of the code under test (the fake clock
  // has moved); throws when a wait outlives the watchdog.
  void OnSleep(std::function<void()> action) {
    platform.on_sleep = [this, action] {
      if (platform.slept_ms() > kWatchdogMs) throw std::runtime_error("a wait never ended");
      if (action) action();
    };
  }

  // Another program writes `contents` into the file at `path`, and every
  // watch on the file is told, as the system tells a real one.
  void OtherProgramWrites(const std::string& path, const std::string& contents) {
    drive.WriteFile(path, contents);
    platform.NoteFileChanged(path);
  }

  ClusterSandbox drive{/*bare=*/true};
  TestPlatform platform{drive};
  std::unique_ptr<DatabankStore> store;
  std::unique_ptr<StatusRegistry> registry;
};

}  // namespace zel

#endif  // ZEL_TESTING_TEST_CLUSTER_H_
