// What the disk holds after a power cut, in the manner of a fault-injecting
// file system: a model of which of a process's changes to a few folders have
// reached the disk, and a cut that puts the folders back to exactly that.
//
// A file's data reaches the disk when it is synced (Platform::Sync, and the
// syncs WriteNewFile makes before its file takes its name). Its names (made,
// moved, removed) reach the disk with the next sync of anything, as a
// journaling file system commits every change to names in order; a rename is
// one such change. A cut then leaves:
// - kDropUnsynced: the names as at the last sync, each file with the data
//   it had at its last sync (none: empty);
// - kKeepNames: every name as it is (the journal committed just before the
//   cut), each file with the data it had at its last sync: the file systems
//   that allocate blocks late do exactly this to a file that was made and
//   renamed into place without a sync.
// Files that were there when the model began count as synced. A file keeps
// its identity through the cut, as on a real disk: a removed file is kept
// aside while the model lives, so that a cut can bring it back.
#ifndef ZEL_TESTING_POWER_CUT_H_
#define ZEL_TESTING_POWER_CUT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "testing/test_prefix.h"

namespace zel {

enum class PowerCut { kDropUnsynced, kKeepNames };

class DurabilityModel {
 public:
  // Watches the files (not sub-folders) of `folders` on `drive`, through
  // `disk`, the platform that reaches them without faults.
  DurabilityModel(Platform& disk, const TempPrefix& drive, std::vector<std::string> folders);

  // After each change to the names of files (made, moved, removed),
  // successful or not.
  void AfterChange();
  // After a sync of the file or folder at `path`.
  void AfterSync(const std::string& path);
  // After a file was written whole and synced, and took the name `path`.
  void AfterNewFile(const std::string& path, std::string_view data);
  // After a rename that the platform synced.
  void AfterSyncedMove();
  // Removes the file at `path` for the process, keeping it aside for a cut.
  bool Remove(const std::string& path);

  // Puts the folders back to what the disk holds after a cut.
  void Cut(PowerCut mode);

 private:
  // Reads the folders: which file (object) each name leads to now.
  void Rescan();
  // The object at `path` now; -1 when there is none.
  int ObjectAt(const std::string& path);
  // Where an object is kept aside.
  std::string AsidePath(int object) const;

  Platform& disk_;
  const TempPrefix& drive_;
  std::vector<std::string> folders_;
  std::vector<std::string> synced_;          // by object: its data as of its last sync
  std::map<uint64_t, int> by_index_;         // a file's number on the disk -> object
  std::map<std::string, int> names_;         // name now -> object
  std::map<std::string, int> synced_names_;  // name as of the last sync -> object
  std::map<int, std::string> aside_;         // objects kept aside -> where
};

}  // namespace zel

#endif  // ZEL_TESTING_POWER_CUT_H_
