// Another process of ours, run inside the test: a databank store and a
// status registry with empty caches and no set-up done, as a program of the
// cluster has them when it starts, on a TestPlatform.
//
// Every test that needs one more program of ours beside the one it tests
// makes one, on the same drive:
//
//   OurProcess writer(drive);
//   writer.platform.DieAtFileOperation(n);     // or a hook, a fault
//   writer.store.Set(kBank, "k", "v");
//   OurProcess reader(drive);
//   EXPECT_EQ(reader.store.Query(kBank, "k"), "v");
//
// Made on a drive, it has a platform of its own: a fake clock of its own,
// which runs through any wait (the lock's 7 seconds) at once, and its own
// faults, hooks and counts. Made on a TestPlatform, it is the next run of a
// program on that platform (TestCluster::NewProcess): the clock, the faults
// and the hooks go on. A real program of ours is started through
// processes.h instead, where timing matters.
#ifndef ZEL_TESTING_OUR_PROCESS_H_
#define ZEL_TESTING_OUR_PROCESS_H_

#include <memory>
#include <string>

#include "databank/store.h"
#include "status/registry.h"
#include "testing/test_platform.h"
#include "testing/test_prefix.h"

namespace zel {

// The program an OurProcess is unless told otherwise: its folder is where
// its I/O log goes and where names without a drive are looked for.
constexpr char kOurProgram[] = "C:\\Cluster\\Kesta.exe";

class OurProcess {
 private:
  std::unique_ptr<TestPlatform> own_platform_;  // made before the members below

 public:
  explicit OurProcess(const TempPrefix& drive, const std::string& program = kOurProgram);
  explicit OurProcess(TestPlatform& platform);
  OurProcess(const OurProcess&) = delete;
  OurProcess& operator=(const OurProcess&) = delete;

  TestPlatform& platform;
  DatabankStore store;
  StatusRegistry registry;
};

}  // namespace zel

#endif  // ZEL_TESTING_OUR_PROCESS_H_
