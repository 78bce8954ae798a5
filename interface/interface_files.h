// Interface files: append-only message files in the VEZ entry format.
//
// Each entry is a header line "--- Entry by VEZ Default on " + MM-DD-YYYY +
// " " + hh:mm:ss + fraction, then the entry text, each line ended by CR LF.
// File names are resolved against the program's folder (a bare name) and the
// module's own temporary directory (a name that begins with "\"), which the
// module finds in "C:\FileLoc" or the environment on first use.
#ifndef ZEL_INTERFACE_INTERFACE_FILES_H_
#define ZEL_INTERFACE_INTERFACE_FILES_H_

#include <string>

#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

class InterfaceFiles {
 public:
  InterfaceFiles(Platform& platform, DatabankStore& store);

  // The path to use for file `*name`; when computed anew (not from the
  // one-entry memo) `*name` is replaced by the completed name.
  std::string ResolvePath(std::string* name);
  // Finds the module's temporary directory (and records it when missing).
  void InitInterfaceAccess();
  // Appends one VEZ entry holding `text` to the file `*path` (resolved in
  // place). Nothing happens when either is empty or spaces only. False when
  // the entry could not be written whole (the I/O log says why; a write cut
  // short is undone).
  bool WriteEntry(std::string* path, const std::string& text);

  const std::string& TempDir() const { return temp_dir_; }

 private:
  Platform& platform_;
  DatabankStore& store_;
  std::string temp_dir_;
  std::string last_name_;
  std::string last_path_;
};

// The VEZ header line for the given moment, without its line end.
std::string VezHeader(const LocalTime& now, float time_of_day);

}  // namespace zel

#endif  // ZEL_INTERFACE_INTERFACE_FILES_H_
