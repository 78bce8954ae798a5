// Query: reading an entry, through the caches when they still hold it.
//
// A reader never waits for a lock. While a rewrite is under way, the
// databank's swap file holds the databank as it was: an entry that the
// databank's file does not show (it is missing, or being rebuilt) is read
// there. An empty swap file is a lock around an append or an inscription:
// the databank itself is whole. A scan during which a rewrite began or the
// file changed is made again, a few times at most. A file that keeps the
// stamp it had when a scan read it whole is answered from what that scan read
// (KeptReadings), without reading it or looking for a rewrite again.
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"

namespace zel {
namespace {

// How often a scan disturbed by a writer is made again before the last one
// is taken as it is.
constexpr int kMaxScans = 5;

struct ScanResult {
  bool file_present = false;  // false: neither the databank nor its swap file holds entries
  bool found = false;
  bool from_swap = false;  // the answer came from the swap file: not to be cached
  std::string value;
  std::string stamp;         // the databank's stamp when the answer was settled; "" if unknown
  FileId id;                 // and its identity, when unmoved
  bool unmoved = false;      // settled from the databank's file, with no rewrite under way
  IndexedContents contents;  // then: what was read
};

// `first` is what Stat told of the databank just before (`first_there`:
// whether it found it); the first scan starts from there.
ScanResult ScanDatabank(Platform& platform, const std::string& path, const std::string& key,
                        const std::string& swap_path, bool first_there, const FileInfo& first) {
  ScanResult result;
  for (int scan = 1; scan <= kMaxScans; ++scan) {
    result = ScanResult();
    // The databank's file is looked at before the swap file and again after
    // the read: when it is the same file both times, it was not moved onto
    // the swap file meanwhile, so a rewrite cannot have begun in between.
    FileInfo before = first;
    const bool found_before = scan == 1 ? first_there : platform.Stat(path, &before);
    const bool databank_there = found_before && before.size > 0;
    std::string swap_contents;
    const bool rewrite_under_way = ReadSwapContents(platform, swap_path, &swap_contents);
    std::string read;
    const bool databank_read = databank_there && platform.ReadAll(path, &read);
    // Looked up through the index that later look-ups in what is kept use.
    IndexedContents contents(std::move(read));
    // A databank that is there but cannot be read answers "" (remembered
    // until it changes).
    result.file_present = databank_there;
    if (databank_read) {
      FoundEntry entry = contents.Find(key);
      result.found = entry.found;
      if (entry.found) result.value = std::string(EntryValue(entry.line.text));
    }
    if (!result.found && rewrite_under_way) {
      FoundEntry entry = FindEntry(swap_contents, key);
      result.file_present = true;
      result.from_swap = true;
      result.found = entry.found;
      if (entry.found) result.value = std::string(EntryValue(entry.line.text));
    }
    // Settled unless a rewrite began during the scan (the databank may then
    // have been read half rebuilt, or not at all), or a read that failed may
    // have failed only this once.
    if (rewrite_under_way) return result;
    if (databank_there && !databank_read) continue;
    FileInfo after;
    const bool still_there = platform.Stat(path, &after) && after.size > 0;
    if (databank_there) {
      if (still_there && SameFile(before, after)) {
        result.stamp = FileStampOf(after);
        result.id = after.id;
        result.unmoved = true;
        result.contents = std::move(contents);
        return result;
      }
      continue;
    }
    // No databank to compare: a rewrite that began meanwhile shows in the
    // swap file.
    std::string late_swap;
    if (ReadSwapContents(platform, swap_path, &late_swap)) continue;
    if (!still_there) return result;
  }
  // Unsettled after every scan (a file that cannot be read, say): the last
  // answer stands until the file changes.
  result.stamp = FileStamp(platform, path);
  return result;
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

  const std::string swap_folder = ReaderSwapFolder(state);
  ScanResult scan;
  if (const IndexedContents* kept = there ? KeptContents(state, path, info, stamp) : nullptr) {
    // The file is one read lately, as it was then: what it held answers.
    FoundEntry entry = kept->Find(trimmed_key);
    scan.file_present = true;
    scan.found = entry.found;
    if (entry.found) scan.value = std::string(EntryValue(entry.line.text));
    scan.stamp = stamp;
  } else {
    const std::string swap_path =
        DatabankSwapPath(swap_folder, StoredDatabankPath(state.platform, path));
    scan = ScanDatabank(state.platform, path, trimmed_key, swap_path, there, info);
    if (scan.unmoved) {
      state.kept.Keep(path, scan.stamp, scan.id, swap_folder, std::move(scan.contents));
    }
  }
  if (!scan.file_present) return "";
  if (scan.from_swap) return scan.value;
  if (scan.found && scan.value.empty()) RemoveEntry(trimmed_name, trimmed_key);
  state.read_cache.Store(path, scan.stamp, trimmed_key, scan.value);
  return scan.value;
}

}  // namespace zel
