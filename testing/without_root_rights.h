// For tests of what a user without special rights meets: a folder that may
// not be looked into, a file that may not be read. Root passes every such
// check, so a test that runs as root takes the rights of the user "nobody"
// while the object lives; any other user has them already.
#ifndef ZEL_TESTING_WITHOUT_ROOT_RIGHTS_H_
#define ZEL_TESTING_WITHOUT_ROOT_RIGHTS_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/test_prefix.h"

namespace zel {

// The user and group "nobody" on Debian.
constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

class WithoutRootRights {
 public:
  // As root: the process's effective user and group become nobody's.
  WithoutRootRights();
  // Back to root.
  ~WithoutRootRights();
  WithoutRootRights(const WithoutRootRights&) = delete;
  WithoutRootRights& operator=(const WithoutRootRights&) = delete;

  // False when the rights could not be given up (the test cannot run).
  bool ok() const { return ok_; }

 private:
  bool was_root_ = false;
  bool ok_ = true;
};

// A temporary prefix is its owner's alone; this lets every user into its
// folder, so that the only folders and files closed to a user are those a
// test closes.
void OpenPrefixToEveryone(const TempPrefix& drive);

// `argv` run without root's rights: as root, through setpriv as "nobody";
// otherwise unchanged.
std::vector<std::string> WithoutRootRightsCommand(const std::vector<std::string>& argv);

}  // namespace zel

#endif  // ZEL_TESTING_WITHOUT_ROOT_RIGHTS_H_
