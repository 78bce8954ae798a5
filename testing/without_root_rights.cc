#include "testing/without_root_rights.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zel {

WithoutRootRights::WithoutRootRights() : was_root_(geteuid() == 0) {
  if (!was_root_) return;
  // The group first: without root's rights it could not be changed.
  ok_ = setegid(kNobodyGroup) == 0 && seteuid(kNobodyUser) == 0;
}

WithoutRootRights::~WithoutRootRights() {
  if (!was_root_) return;
  // Restoring the saved root user cannot fail for a process that was root.
  if (seteuid(0) != 0 || setegid(0) != 0) _exit(99);
}

void OpenPrefixToEveryone(const TempPrefix& drive) { chmod(drive.prefix().c_str(), 0755); }

std::vector<std::string> WithoutRootRightsCommand(const std::vector<std::string>& argv) {
  if (geteuid() != 0) return argv;
  std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobodyUser),
                                      "--regid=" + std::to_string(kNobodyGroup), "--clear-groups"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

}  // namespace zel
