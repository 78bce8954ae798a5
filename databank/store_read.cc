// Query: reading an entry, through the caches when they still hold it.
//
// A reader never waits for a lock and never clears one. It looks at the
// databank's file, at its swap files (ours and, for an odd spelling, the one
// the rest of the cluster makes), reads the databank and looks at its file
// again. While a rewrite is under way, a swap file holds the databank as it
// was: an entry that the databank's file does not show (it is missing, or
// being rebuilt) is read there, when the swap file is known to be this
// databank's (swap_view.h). A scan that a writer disturbed (the file changed
// under it, a rewrite began, or another program's rewrite that cannot be
// placed is under way) is made again, with short pauses, until one settles
// or a second has gone by. Only an answer from a settled scan of the
// databank's own file is cached; one from a swap file, or from scans that
// never settled, is for this call only, and is never "" for an entry that a
// scan found. A file that keeps the stamp it had when a settled scan read it
// whole is answered from what that scan read (KeptReadings), without reading
// it or looking for a rewrite again.
#include <algorithm>

#include "common/clock.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"
#include "databank/swap_names.h"
#include "databank/swap_view.h"

namespace zel {
namespace {

// How long a disturbed reader scans again before it takes what it found.
constexpr int64_t kSettleMs = 1000;
// The longest pause between two scans.
constexpr int kSettlePauseMaxMs = 10;
// How many scans in a row may find the databank unreadable before it is
// taken as such.
constexpr int kReadTries = 3;

struct ScanResult {
  bool file_present = false;  // false: neither the databank nor its swap file holds entries
  bool found = false;
  std::string value;
  bool cacheable = false;    // settled from the databank's own file, no rewrite under way
  std::string stamp;         // then: the databank's stamp
  FileId id;                 // and its identity
  IndexedContents contents;  // and what was read
};

void FindIn(const IndexedContents& contents, const std::string& key, ScanResult* result) {
  FoundEntry entry = contents.Find(key);
  result->found = entry.found;
  if (entry.found) result->value = std::string(EntryValue(entry.line.text));
}

bool WaitedOut(const DatabankStore::State& state, const FileId& id) {
  return std::find(state.unplaced_swaps.begin(), state.unplaced_swaps.end(), id) !=
         state.unplaced_swaps.end();
}

// The databank is looked at through `stored`, its path as stored on disk: a
// name in another letter case is found by reading its folder, which can
// miss a file that a writer replaces meanwhile. `first` is what Stat told of
// the databank at `path` just before (`first_there`: whether it found it);
// the first scan starts from there when `path` is spelled as stored.
ScanResult ScanDatabank(DatabankStore::State& state, const std::string& path,
                        const std::string& stored, const SwapNames& names, const std::string& key,
                        bool first_there, const FileInfo& first) {
  Platform& platform = state.platform;
  const int64_t start_ms = AbsoluteMs(platform.Now());
  std::string last_value;  // what the latest scan that found the entry found
  bool ever_found = false;
  int failed_reads = 0;
  int pause_ms = 1;
  for (int scan = 1;; ++scan) {
    ScanResult result;
    FileInfo before = first;
    const bool there_before =
        scan == 1 && path == stored ? first_there : platform.Stat(stored, &before);
    const bool databank_there = there_before && before.size > 0;
    SwapView swaps[2];
    swaps[0] = LookAtSwap(platform, names.ours, stored);
    if (!names.theirs.empty()) swaps[1] = LookAtSwap(platform, names.theirs, stored);
    std::string read;
    const bool databank_read = databank_there && platform.ReadAll(stored, &read);
    // Looked up through the index that later look-ups in what is kept use.
    IndexedContents contents = state.kept.Recognize(path, std::move(read));
    FileInfo after;
    const bool there_after = platform.Stat(stored, &after) && after.size > 0;

    // A databank that is there but cannot be read answers "" (remembered
    // until it changes, once a scan settles so).
    result.file_present = databank_there;
    if (databank_read) FindIn(contents, key, &result);
    bool rewrite_under_way = false;
    bool placed = true;
    for (const SwapView& swap : swaps) {
      if (!swap.holds_data()) continue;
      if (!swap.IsTheDatabanks(databank_read, contents.text())) {
        placed = placed && WaitedOut(state, swap.id);
        continue;
      }
      rewrite_under_way = true;
      result.file_present = true;
      if (!result.found) FindIn(IndexedContents(swap.contents), key, &result);
    }
    if (result.found) {
      last_value = result.value;
      ever_found = true;
    }
    // Settled when the databank's file was the same file, unchanged, before
    // and after (or missing both times), and no swap file holds a databank
    // that cannot be placed. A file that stays but cannot be read (no
    // permission, held by another program) is tried a few times, then taken
    // as unreadable: it answers "" until it changes.
    bool unchanged = databank_there ? there_after && SameFile(before, after) : !there_after;
    if (unchanged && !databank_there) {
      // Missing both times: no databank (or one a rewrite holds in its swap
      // file), unless a writer is at work with a mere lock: one rewrite may
      // have ended and the next begun between the looks, or a look by
      // another letter case, which reads the folder, may have missed the
      // file as it was replaced. So a lock at either look unsettles it.
      unchanged = swaps[0].kind != SwapView::Kind::kLock && swaps[1].kind != SwapView::Kind::kLock;
      for (int i = 0; i < 2 && unchanged; ++i) {
        if (i == 1 && names.theirs.empty()) break;
        const SwapView again = LookAtSwap(platform, i == 0 ? names.ours : names.theirs, stored);
        unchanged = again.kind == swaps[i].kind && again.id == swaps[i].id;
      }
    }
    if (databank_there && !databank_read) ++failed_reads;
    const bool read_settled = databank_read == databank_there || failed_reads >= kReadTries;
    if (unchanged && read_settled && placed) {
      if (!rewrite_under_way) {
        result.cacheable = true;
        result.stamp = databank_there ? FileStampOf(after) : "";
        result.id = after.id;
        if (databank_read) result.contents = std::move(contents);
      }
      return result;
    }
    if (AbsoluteMs(platform.Now()) - start_ms >= kSettleMs) {
      // Never settled: the entry as last found stands, for this answer only.
      // A swap file that could not be placed all this while is another
      // program's leftover: later reads of this process do not wait for it.
      for (const SwapView& swap : swaps) {
        if (swap.kind == SwapView::Kind::kUnplaced && !WaitedOut(state, swap.id)) {
          state.unplaced_swaps.push_back(swap.id);
        }
      }
      if (ever_found) {
        result.file_present = true;
        result.found = true;
        result.value = last_value;
      }
      return result;
    }
    // The first scan again at once: a disturbance is mostly a rewrite's
    // move, over by now.
    if (scan > 1) {
      platform.SleepMs(pause_ms);
      pause_ms = std::min(pause_ms * 2, kSettlePauseMaxMs);
    }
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

  FileInfo info;
  const bool there = state.platform.Stat(path, &info);
  const std::string stamp = there ? FileStampOf(info) : "";
  std::string answer;
  if (!stamp.empty() && (state.write_cache.Lookup(path, stamp, trimmed_key, nullptr, &answer) ||
                         state.read_cache.Lookup(path, stamp, trimmed_key, nullptr, &answer))) {
    return answer;
  }

  const std::string swap_folder = zel::SwapFolder(state);
  ScanResult scan;
  const IndexedContents* kept = there ? state.kept.Find(path, stamp, swap_folder) : nullptr;
  if (kept == nullptr && there && state.kept.HasUnvouched(path, stamp, swap_folder)) {
    // Read by a writer, or while the swap file was looked for elsewhere, and
    // unchanged since: it stands once no rewrite shows under way now.
    const std::string stored = StoredDatabankPath(state.platform, path);
    const SwapNames names = SwapNamesOf(swap_folder, trimmed_name, stored);
    if (!LookAtSwap(state.platform, names.ours, stored).holds_data() &&
        (names.theirs.empty() || !LookAtSwap(state.platform, names.theirs, stored).holds_data())) {
      state.kept.Vouch(path, stamp, swap_folder);
      kept = state.kept.Find(path, stamp, swap_folder);
    }
  }
  if (kept != nullptr) {
    // The file is one read lately, as it was then: what it held answers.
    scan.file_present = true;
    FindIn(*kept, trimmed_key, &scan);
    scan.cacheable = true;
    scan.stamp = stamp;
  } else {
    const std::string stored = StoredDatabankPath(state.platform, path);
    const SwapNames names = SwapNamesOf(swap_folder, trimmed_name, stored);
    scan = ScanDatabank(state, path, stored, names, trimmed_key, there, info);
    if (scan.cacheable && !scan.contents.text().empty()) {
      state.kept.Keep(path, scan.stamp, scan.id, swap_folder, std::move(scan.contents));
    }
  }
  if (!scan.file_present) return "";
  if (!scan.cacheable) return scan.value;
  // An entry stored empty reads as absent and is removed, when no other
  // writer holds the lock at this moment; else the next reader or writer
  // removes it.
  if (scan.found && scan.value.empty()) SetEntry(trimmed_name, trimmed_key, "", LockWait::kTryOnce);
  state.read_cache.Store(path, scan.stamp, trimmed_key, scan.value);
  return scan.value;
}

}  // namespace zel
