#include "databank/write_methods.h"

#include "databank/io_log.h"

namespace zel {
namespace {

// Puts `contents` at `path` as a whole new file; when another program has
// created the file meanwhile (by appending to the missing databank), they are
// appended to it, after its lines. False when nothing could be written.
bool PlaceContents(Platform& platform, SwapLock& lock, const std::string& path,
                   const std::string& contents) {
  switch (platform.WriteNewFile(path, contents, lock.path())) {
    case MoveResult::kMoved:
      return true;
    case MoveResult::kFailed:
      return false;
    case MoveResult::kExists:
      break;
  }
  // A file that is there while our lock still holds the old contents was
  // made by an appender that found the databank missing. Had our lock been
  // taken over instead, the file is the databank put back by the writer who
  // took it, and ours must not be added to it.
  if (!lock.StillOurs()) return false;
  return AppendAndReport(platform, path, contents);
}

// After a failed rewrite: the old databank goes back from the swap file. The
// swap file is either the databank again or the only copy of its contents:
// it is not deleted.
void RestoreFromSwap(Platform& platform, SwapLock& lock, const std::string& path,
                     const std::string& old_contents, bool contents_read) {
  if (!lock.StillOurs()) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed; its lock [" + lock.path() +
                             "] was taken over meanwhile, and the databank is left to its "
                             "new writer.");
    lock.Disown();
    return;
  }
  MoveResult back = platform.MoveNoReplace(lock.path(), path);
  if (back == MoveResult::kMoved) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed. Databank restored.");
    lock.DropMark();
    lock.Disown();
    return;
  }
  // An appender has made a new databank meanwhile: the old lines join it.
  if (back == MoveResult::kExists && contents_read &&
      AppendAndReport(platform, path, old_contents)) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed. Databank restored.");
    return;  // the caller's release deletes the swap file, whose lines are back
  }
  WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed. Its former contents are in [" +
                           lock.path() + "].");
  lock.Disown();
}

}  // namespace

std::string AppendedText(std::string_view contents, std::string_view key, std::string_view value) {
  std::string line;
  if (!contents.empty() && contents.back() != '\n' && contents.back() != '\r') line = kLineEnd;
  line += EntryLine(key, value);
  return line;
}

bool AppendEntry(Platform& platform, const std::string& path, std::string_view contents,
                 std::string_view key, std::string_view value) {
  return AppendAndReport(platform, path, AppendedText(contents, key, value));
}

InscribeResult InscribeEntry(Platform& platform, const std::string& path, const FoundEntry& entry,
                             std::string_view padded_value) {
  std::unique_ptr<UpdateFile> file = platform.OpenForUpdate(path);
  if (!file) {
    // A protected file stays protected: no rewrite in its place.
    WriteIOLog(platform, "!!! Inscription into [" + path +
                             "] failed: the file cannot be opened "
                             "for writing.");
    return InscribeResult::kFailed;
  }
  std::string expected(entry.line.text);
  expected += entry.line.ending;
  std::string present;
  if (!file->Read(entry.line.offset, expected.size(), &present)) {
    WriteIOLog(platform, "!!! Inscription into [" + path + "] failed: the file cannot be read.");
    return InscribeResult::kFailed;
  }
  if (present != expected) return InscribeResult::kLineMoved;

  std::string_view old_value = entry.line.text.substr(entry.equals_index + 1);
  uint64_t value_offset = entry.line.offset + entry.equals_index + 1;
  size_t i = 0;
  while (i < padded_value.size() && i < old_value.size()) {
    if (padded_value[i] == old_value[i]) {
      ++i;
      continue;
    }
    // One write per run of differing bytes: no byte that already holds the
    // right character is written.
    size_t run_end = i;
    while (run_end < padded_value.size() && run_end < old_value.size() &&
           padded_value[run_end] != old_value[run_end]) {
      ++run_end;
    }
    if (!file->Write(value_offset + i, padded_value.substr(i, run_end - i))) {
      // The runs written so far get their old bytes back, so that the entry
      // holds its old value, not a mixture of both.
      const bool undone = i == 0 || file->Write(value_offset, old_value.substr(0, i));
      WriteIOLog(platform, "!!! Inscription into [" + path + "] failed." +
                               (undone ? "" : " The value is written in part."));
      return InscribeResult::kFailed;
    }
    i = run_end;
  }
  return InscribeResult::kWritten;
}

bool RewriteDatabank(Platform& platform, SwapLock& lock, const std::string& databank,
                     const std::string& path, std::string_view key, std::string_view value) {
  if (!lock.held()) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] given up: no swap file.");
    return false;
  }
  std::string entry = value.empty() ? std::string() : EntryLine(key, value);
  // A file we may not write is not replaced by one we may. A file that is
  // not there has nothing to rewrite (a second look tells the two apart).
  if (!platform.OpenForUpdate(path)) {
    if (!platform.FileExists(path)) return entry.empty() || AppendAndReport(platform, path, entry);
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] given up: the file cannot be written.");
    return false;
  }
  FileInfo moving;
  if (platform.Stat(path, &moving)) lock.MarkHolding(databank, moving.id);
  if (!platform.MoveReplacing(path, lock.path())) {
    lock.DropMark();
    WriteIOLog(platform, "!!! Swap conflict [" + lock.path() + "] cannot move [" + path +
                             "]. Write given up.");
    return false;
  }
  lock.AdoptMovedFile();
  std::string old_contents;
  if (!platform.ReadAll(lock.path(), &old_contents)) {
    RestoreFromSwap(platform, lock, path, old_contents, false);
    return false;
  }
  if (!PlaceContents(platform, lock, path, KeptLines(old_contents, key) + entry)) {
    RestoreFromSwap(platform, lock, path, old_contents, true);
    return false;
  }
  return true;
}

}  // namespace zel
