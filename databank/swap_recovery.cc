#include "databank/swap_recovery.h"

#include "common/paths.h"
#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/io_log.h"
#include "databank/owner_marks.h"
#include "databank/swap_contents.h"
#include "databank/swap_names.h"

namespace zel {
namespace {

void LogConflict(Platform& platform, const std::string& swap, const std::string& what) {
  WriteIOLog(platform, "!!! Swap conflict [" + swap + "] TIMEOUT. " + what);
}

// Where a databank found in a stale swap file goes back: `databank` with the
// file name the swap file carries, when that is the same name in another
// letter case (it is the name as stored when the rewrite began).
std::string RestoreTarget(Platform& platform, const std::string& swap,
                          const std::string& databank) {
  const std::string file = LastComponent(databank);
  const std::string on_disk = LastComponent(StoredDatabankPath(platform, swap));
  const std::string tail = "." + file + ".TMP";
  if (on_disk.size() < tail.size() ||
      !EqualsIgnoreCase(on_disk.substr(on_disk.size() - tail.size()), tail)) {
    return databank;
  }
  const std::string stored_file = on_disk.substr(on_disk.size() - tail.size() + 1, file.size());
  const std::string folder = DirectoryPart(databank);
  return folder.empty() ? stored_file : folder + "\\" + stored_file;
}

// Appends `lines` to the file at `path`, after a line end when its last line
// has none, and syncs it: the swap file that holds them may go only once
// they are on the disk.
bool AppendLines(Platform& platform, const std::string& path, const std::string& text,
                 const std::string& lines) {
  std::string added;
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') added = kLineEnd;
  added += lines;
  return AppendAndReport(platform, path, added) && platform.Sync(path);
}

size_t LineCount(const std::string& lines) {
  size_t count = 0;
  for (char c : lines) count += c == '\n';
  return count;
}

// Sets the contents aside, one copy per swap name: the first is the swap
// file itself, renamed; a later one's entries that the copy lacks are merged
// into it.
Recovery SetAside(Platform& platform, const std::string& swap, const std::string& contents,
                  const std::string& why) {
  const std::string aside = SetAsidePath(swap);
  switch (platform.MoveNoReplace(swap, aside)) {
    case MoveResult::kMoved:
      LogConflict(platform, swap, why + "; its contents are kept in [" + aside + "].");
      return Recovery::kCleared;
    case MoveResult::kFailed:
      return Recovery::kStuck;
    case MoveResult::kExists:
      break;
  }
  std::string kept;
  if (!platform.ReadAll(aside, &kept)) return Recovery::kStuck;
  const std::string missing = MissingEntries(kept, contents);
  if (!missing.empty() && !AppendLines(platform, aside, kept, missing)) return Recovery::kStuck;
  if (!platform.RemoveFile(swap)) return Recovery::kStuck;
  LogConflict(platform, swap,
              why + "; its contents are kept in [" + aside + "] (" +
                  std::to_string(LineCount(missing)) + " entries added).");
  return Recovery::kCleared;
}

// Puts the contents of the swap file back into `databank`, whose they are.
Recovery RecoverInto(Platform& platform, const std::string& swap, const std::string& contents,
                     const std::string& databank, const std::string& mark) {
  const std::string target = RestoreTarget(platform, swap, databank);
  switch (platform.MoveNoReplace(swap, target)) {
    case MoveResult::kMoved:
      if (!mark.empty()) platform.RemoveFile(mark);
      LogConflict(platform, swap, "Databank [" + target + "] restored from it.");
      return Recovery::kCleared;
    case MoveResult::kFailed:
      return Recovery::kStuck;
    case MoveResult::kExists:
      break;
  }
  std::string text;
  if (!platform.ReadAll(target, &text)) {
    return SetAside(platform, swap, contents, "Databank [" + target + "] cannot be read");
  }
  const std::string missing = MissingEntries(text, contents);
  if (!missing.empty() && !AppendLines(platform, target, text, missing)) {
    return SetAside(platform, swap, contents,
                    "Its entries could not be merged into databank [" + target + "]");
  }
  if (!mark.empty()) platform.RemoveFile(mark);
  if (!platform.RemoveFile(swap)) return Recovery::kStuck;
  LogConflict(platform, swap,
              missing.empty() ? "Databank [" + target + "] holds every key it holds. File removed."
                              : std::to_string(LineCount(missing)) + " entries that databank [" +
                                    target + "] lacked merged back from it. File removed.");
  return Recovery::kCleared;
}

}  // namespace

std::string SetAsidePath(const std::string& swap_path) { return swap_path + kSetAsideSuffix; }

Recovery ClearStaleSwap(Platform& platform, const std::string& swap, const FileId& seen,
                        const std::string& databank) {
  FileInfo info;
  if (!platform.Stat(swap, &info) || info.id != seen) return Recovery::kCleared;
  if (info.size == 0) {
    if (!platform.RemoveFile(swap)) return Recovery::kStuck;
    LogConflict(platform, swap, "File removed.");
    return Recovery::kCleared;
  }
  if (!platform.OwnedByWriterOf(swap, databank)) {
    if (!platform.RemoveFile(swap)) return Recovery::kStuck;
    LogConflict(platform, swap,
                "File removed. Someone who may not write [" + databank +
                    "] made it: its contents were not used.");
    return Recovery::kCleared;
  }
  std::string contents;
  if (!platform.ReadAll(swap, &contents)) return Recovery::kStuck;

  // Whose databank it holds: the one its mark names.
  if (MarkedAsHolding(platform, swap, databank, info.id)) {
    return RecoverInto(platform, swap, contents, databank, OwnerMarkPath(swap, databank, info.id));
  }
  for (const OwnerMark& mark : FindOwnerMarks(platform, swap, info.id)) {
    if (mark.fits && platform.OwnedByWriterOf(mark.path, mark.databank) &&
        platform.OwnedByWriterOf(swap, mark.databank)) {
      return RecoverInto(platform, swap, contents, mark.databank, mark.path);
    }
  }
  // No mark: another program's rewrite. Its databank is this one only when
  // the databank reads as that rewrite begun.
  std::string text;
  if (platform.ReadAll(databank, &text) && !text.empty()) {
    if (HoldsEveryEntry(text, contents)) {
      if (!platform.RemoveFile(swap)) return Recovery::kStuck;
      LogConflict(platform, swap,
                  "File removed. Databank [" + databank + "] holds every entry it holds.");
      return Recovery::kCleared;
    }
    if (LooksRebuiltFrom(text, contents)) {
      return RecoverInto(platform, swap, contents, databank, "");
    }
  }
  return SetAside(platform, swap, contents,
                  "It holds a databank that cannot be told to be [" + databank + "]");
}

}  // namespace zel
