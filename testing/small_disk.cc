/*
 * Mounts a size-limited tmpfs over a sandbox folder while the object lives. Without root, only the
 * folder is made.
 */
#include "testing/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

namespace zel {

SmallDisk::SmallDisk(const ClusterSandbox& cluster, const std::string& windows_folder,
                     int kilobytes)
    : host_folder_(cluster.HostPath(windows_folder)) {
  cluster.MakeFolder(windows_folder);
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
  mounted_ =
      geteuid() == 0 && mount("tmpfs", host_folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts lazily, so files still open on it do not make the unmount fail.
  if (mounted_) umount2(host_folder_.c_str(), MNT_DETACH);
}

}  // namespace zel
