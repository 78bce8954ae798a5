// Query: reading an entry, through the caches when they still hold it.
//
// A scan does not read a rewrite in progress: while the databank's swap file
// exists (for at most the lock's 7 seconds) it waits, and a scan during which
// the swap file appeared or the file's stamp changed is made again.
#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"

namespace zel {
namespace {

// A scan that raced a writer is made again for as long as a writer may hold
// the lock (and at most this many times); the last one is taken as it is.
constexpr int kMaxScans = 100;

struct ScanResult {
  bool file_present = false;  // false: the file was missing or empty
  bool found = false;
  std::string value;
};

// Reads the databank until a scan was not disturbed by a writer.
ScanResult ScanDatabank(Platform& platform, const std::string& path, const std::string& key,
                        const std::string& swap_path) {
  ScanResult result;
  int64_t wait_start_ms = -1;
  const int64_t start_ms = AbsoluteMs(platform.Now());
  for (int scan = 1;; ++scan) {
    bool swap_gone = WaitWhileSwapExists(platform, swap_path, &wait_start_ms);
    const bool may_scan_again =
        scan < kMaxScans && AbsoluteMs(platform.Now()) - start_ms <= kSwapTimeoutMs;
    FileInfo before;
    if (!platform.Stat(path, &before) || before.size == 0) {
      // Missing or empty because a writer took the lock right after the
      // look: its rewrite has moved the databank away, so wait for it.
      if (swap_gone && may_scan_again && platform.FileExists(swap_path)) continue;
      return ScanResult();
    }
    std::string contents;
    bool read = platform.ReadAll(path, &contents);
    result = ScanResult();
    result.file_present = true;
    if (read) {
      FoundEntry entry = FindEntry(contents, key);
      result.found = entry.found;
      if (entry.found) result.value = std::string(EntryValue(entry.line.text));
    }
    if (!swap_gone || !may_scan_again) return result;
    FileInfo after;
    bool unchanged = platform.Stat(path, &after) && after.size == before.size &&
                     after.modified_seconds == before.modified_seconds;
    if (unchanged && !platform.FileExists(swap_path)) return result;
  }
}

}  // namespace

std::string DatabankStore::Query(const std::string& name, const std::string& key) {
  State& state = *state_;
  std::string trimmed_name = Trim(name);
  std::string trimmed_key = Trim(key);
  if (trimmed_name.empty() || trimmed_key.empty()) return "";
  std::string path = ResolveDatabankPath(trimmed_name);
  if (path.empty()) return "";

  std::string stamp = FileStamp(state.platform, path);
  std::string answer;
  if (!stamp.empty() && (state.write_cache.Lookup(path, stamp, trimmed_key, nullptr, &answer) ||
                         state.read_cache.Lookup(path, stamp, trimmed_key, nullptr, &answer))) {
    return answer;
  }

  // The swap file is looked up by the databank's own file name: while it is
  // rewritten the file is missing, and its name as stored cannot be read.
  std::string swap_path =
      SwapPath(ReaderSwapFolder(state), trimmed_name, LastComponent(trimmed_name));
  ScanResult scan = ScanDatabank(state.platform, path, trimmed_key, swap_path);
  if (!scan.file_present) return "";
  if (scan.found && scan.value.empty()) RemoveEntry(trimmed_name, trimmed_key);
  state.read_cache.Store(path, FileStamp(state.platform, path), trimmed_key, scan.value);
  return scan.value;
}

}  // namespace zel
