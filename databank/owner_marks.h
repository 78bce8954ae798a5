// Owner marks: which databank a swap file holds.
//
// A rewrite moves a databank onto its swap file. Just before, our writer
// leaves a mark beside the swap file, named after the databank and after the
// file that is moved (its volume and its number there, which a rename keeps):
//
//   <swap path>.<hash of the databank's stored path>.<volume>-<index>.OWNER
//
// and holding the databank's stored path, for the record. A program that
// finds a swap file holding a databank looks for the mark its own databank
// would have for that very file: only when it is there does it take the
// contents for its databank's. Two databanks whose swap names meet (a folder
// of the same name elsewhere: "C:\Site2\Cluster\STATUS" and
// "C:\Cluster\STATUS" both lock "DSP.Cluster.STATUS.TMP") have different
// marks, and a mark left behind never fits another file. The rest of the
// cluster ignores the marks, and its own swap files carry none.
#ifndef ZEL_DATABANK_OWNER_MARKS_H_
#define ZEL_DATABANK_OWNER_MARKS_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zel {

// The mark that says the file `held` (at `swap_path`) holds the databank
// whose stored path is `databank`.
std::string OwnerMarkPath(const std::string& swap_path, const std::string& databank,
                          const FileId& held);

// Whether two identities name one file for a mark: the same volume and
// number (a rename changes nothing else a mark could rely on).
bool SameMarkedFile(const FileId& a, const FileId& b);

// Leaves the mark. False when it could not be made.
bool LeaveOwnerMark(Platform& platform, const std::string& mark_path, const std::string& databank);

// Whether the swap file at `swap_path`, which is the file `held`, is marked
// as holding `databank`, by a mark someone who may write it made.
bool MarkedAsHolding(Platform& platform, const std::string& swap_path, const std::string& databank,
                     const FileId& held);

// A mark found beside a swap file.
struct OwnerMark {
  std::string path;
  std::string databank;  // the stored path it holds ("" when unreadable)
  bool fits = false;     // it was made for the file at the swap path now
};

// The marks beside `swap_path`; `held` is the file there now (none: {}).
std::vector<OwnerMark> FindOwnerMarks(Platform& platform, const std::string& swap_path,
                                      const FileId& held);

// The databank a mark names (its first line); "" when it cannot be read.
std::string ReadOwnerMark(Platform& platform, const std::string& mark_path);

// Whether `name` (a file name) is a mark of the swap file named `swap_name`.
bool IsOwnerMarkOf(const std::string& name, const std::string& swap_name);

}  // namespace zel

#endif  // ZEL_DATABANK_OWNER_MARKS_H_
