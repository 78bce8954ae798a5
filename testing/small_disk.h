// For the Linux end-to-end tests: a disk that fills up.
#ifndef ZEL_TESTING_SMALL_DISK_H_
#define ZEL_TESTING_SMALL_DISK_H_

#include <string>

#include "testing/cluster_sandbox.h"

namespace zel {

// A small file system (tmpfs) mounted on a folder of drive C for as long as
// the object lives, to fill up. Mounting needs root: `mounted()` says
// whether it worked.
class SmallDisk {
 public:
  SmallDisk(const ClusterSandbox& cluster, const std::string& windows_folder, int kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string host_folder_;
  bool mounted_ = false;
};

}  // namespace zel

#endif  // ZEL_TESTING_SMALL_DISK_H_
