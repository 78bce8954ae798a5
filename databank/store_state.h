// The private state of a DatabankStore and the steps its parts share.
#ifndef ZEL_DATABANK_STORE_STATE_H_
#define ZEL_DATABANK_STORE_STATE_H_

#include <set>
#include <string>
#include <vector>

#include "databank/entry_cache.h"
#include "databank/kept_readings.h"
#include "databank/store.h"
#include "platform/platform.h"

namespace zel {

struct DatabankStore::State {
  explicit State(Platform& p) : platform(p) {}

  Platform& platform;
  std::string temp_dir;  // where swap files are made; "" until the set-up ran
  std::string run_path;  // the program's folder; "" until the set-up ran
  bool setup_running = false;
  bool setup_done = false;
  std::string memo_name;  // the last name resolved ...
  std::string memo_path;  // ... and its path
  // The names refused as devices that the I/O log has been told of.
  std::set<std::string> device_names_logged;
  EntryCache read_cache;
  EntryCache write_cache;
  // What the last Queries read of whole databank files (see KeptReadings).
  KeptReadings kept;
  // Swap files holding a databank that no reader could place for the
  // longest a reader scans: another program's leftovers, which later reads
  // do not wait for.
  std::vector<FileId> unplaced_swaps;
};

// Runs the store's set-up: finds TempDir ("Temporary path" in "C:\FileLoc",
// else "ZEL", "TEMP", "TMP", else the program's folder; stores it when the
// entry was missing) and RunPath.
void InitDatabankAccess(DatabankStore& store, DatabankStore::State& state);

// The folder where swap files are made and looked for: TempDir, read
// against the program's folder when it is a relative path (so that every
// program of that folder meets there, wherever it was started from); while
// the set-up has not found it yet, the folder the environment fallbacks
// would give.
std::string SwapFolder(DatabankStore::State& state);

// Whether a "Temporary path" is relative: no drive, no leading "".
bool IsRelativeFolder(const std::string& folder);

// Remembers a value this process has just written: the write cache gets a
// slot with `stamp`, the file's stamp after the write, and every older answer
// for the same entry is forgotten in both caches.
void RecordWrite(DatabankStore::State& state, const std::string& path, const std::string& key,
                 const std::string& value, const std::string& stamp);

}  // namespace zel

#endif  // ZEL_DATABANK_STORE_STATE_H_
