// The databank store: key=value text files shared by every cluster program.
//
// `Query` reads an entry, `Set` writes or removes one, `RemoveEntry` removes
// one and `DeCache` forgets cached answers. A databank is named by its path
// ("C:\FileLoc") or by a name relative to the program's folder; the first
// resolution of a process runs the store's set-up, which finds the shared
// temporary directory ("Temporary path" in "C:\FileLoc", else the "ZEL",
// "TEMP" and "TMP" variables, else the program's folder) where swap files
// (the write lock between programs) are made.
//
// Nothing here reports a failure: an absent or unreadable value reads as "",
// and a write that cannot be made leaves the file as it was.
//
// One store per process; it is used from one thread.
#ifndef ZEL_DATABANK_STORE_H_
#define ZEL_DATABANK_STORE_H_

#include <memory>
#include <string>

#include "databank/file_locations.h"
#include "databank/swap_names.h"
#include "platform/platform.h"

namespace zel {

enum class LockWait;  // swap_lock.h

class DatabankStore {
 public:
  explicit DatabankStore(Platform& platform);
  ~DatabankStore();
  DatabankStore(const DatabankStore&) = delete;
  DatabankStore& operator=(const DatabankStore&) = delete;

  // The trimmed value of the first entry whose key matches without regard to
  // letter case; "" for every kind of absence. An entry found with an empty
  // value is removed from the file.
  std::string Query(const std::string& name, const std::string& key);

  // Stores `value` under `key`; an empty value removes the key's entries.
  void Set(const std::string& name, const std::string& key, const std::string& value);

  // Set(name, key, "").
  void RemoveEntry(const std::string& name, const std::string& key);

  // Forgets every cached answer whose key or databank path equals `text`
  // (trimmed, without regard to letter case). Leaves `*text` trimmed and in
  // upper case.
  void DeCache(std::string* text);

  // The file path of a databank; "" when the name does not denote a file: a
  // folder's path ("D:\Data\"), or a reserved device name ("NUL",
  // "C:\Cluster\COM1"), which the I/O log is told of once per name.
  std::string ResolveDatabankPath(const std::string& name);

  // The shared temporary directory and the program's folder, as the set-up
  // found them ("" before the first resolution).
  const std::string& TempDir() const;
  const std::string& RunPath() const;
  // The folder swap files are made in: TempDir, read against the program's
  // folder when it is relative.
  std::string SwapFolder();
  // The swap files of the databank `name` (swap_names.h).
  SwapNames SwapNamesFor(const std::string& name);

  // Appends one time-stamped line to "Database_IO.log" in the program's
  // folder. This is the way into the log for everyone who holds a store; only
  // the databank module's own helpers, which hold just a Platform, call the
  // free function of io_log.h.
  void WriteIOLog(const std::string& message);

  struct State;  // defined in the implementation

 private:
  // Set, taking the databank's locks as `wait` says.
  void SetEntry(const std::string& name, const std::string& key, const std::string& value,
                LockWait wait);

  std::unique_ptr<State> state_;
};

// The temporary folder when the file-location databank names none: the first
// of the "ZEL", "TEMP" and "TMP" environment variables that is set (not
// empty; a value of spaces counts), else the program's folder.
std::string FallbackTempDir(Platform& platform);

// Finds the temporary folder as a set-up does, into `*temp_dir`: "Temporary
// path" in the file-location databank, else FallbackTempDir, which is then
// stored there for later processes. The store's set-up finds its TempDir so,
// and so does the interface files' set-up, into a TempDir of its own.
// `*temp_dir` already holds the folder when it is stored: for the store's
// set-up that is the store's TempDir, and the Set that stores it makes its
// swap file there.
void FindTempDir(DatabankStore& store, Platform& platform, std::string* temp_dir);

}  // namespace zel

#endif  // ZEL_DATABANK_STORE_H_
