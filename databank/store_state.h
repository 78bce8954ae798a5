// The private state of a DatabankStore and the steps its parts share.
#ifndef ZEL_DATABANK_STORE_STATE_H_
#define ZEL_DATABANK_STORE_STATE_H_

#include <set>
#include <string>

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
};

// Runs the store's set-up: finds TempDir ("Temporary path" in "C:\FileLoc",
// else "ZEL", "TEMP", "TMP", else the program's folder; stores it when the
// entry was missing) and RunPath.
void InitDatabankAccess(DatabankStore& store, DatabankStore::State& state);

// The folder where readers look for swap files: TempDir, or while the set-up
// has not found it yet, the folder the environment fallbacks would give.
std::string ReaderSwapFolder(DatabankStore::State& state);

// What is kept of the databank at `path`, which a look just saw as `info`
// (with the stamp `stamp`), for the look-ups of a Query or a Set; nullptr
// when nothing kept holds. What a write of ours left is first confirmed by
// reading the file (see KeptReadings); the file then still has the stamp the
// write left, so it has not been moved, and no rewrite has begun since.
const IndexedContents* KeptContents(DatabankStore::State& state, const std::string& path,
                                    const FileInfo& info, const std::string& stamp);

// Remembers a value this process has just written: the write cache gets a
// slot with `stamp`, the file's stamp after the write, and every older answer
// for the same entry is forgotten in both caches.
void RecordWrite(DatabankStore::State& state, const std::string& path, const std::string& key,
                 const std::string& value, const std::string& stamp);

}  // namespace zel

#endif  // ZEL_DATABANK_STORE_STATE_H_
