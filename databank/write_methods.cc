#include "databank/write_methods.h"

#include "databank/io_log.h"

namespace zel {
namespace {

// After a failed rewrite: the old databank goes back from the swap file.
void RestoreFromSwap(Platform& platform, SwapLock& lock, const std::string& path) {
  if (platform.MoveReplacing(lock.path(), path)) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed. Databank restored.");
  } else {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] failed. Its former contents are in [" +
                             lock.path() + "].");
  }
  // The swap file is either the databank again or the only copy of its
  // contents: it is not deleted.
  lock.Disown();
}

}  // namespace

bool AppendEntry(Platform& platform, const std::string& path, std::string_view contents,
                 std::string_view key, std::string_view value) {
  std::string line;
  if (!contents.empty() && contents.back() != '\n' && contents.back() != '\r') line = kLineEnd;
  line += EntryLine(key, value);
  return platform.Append(path, line);
}

InscribeResult InscribeEntry(Platform& platform, const std::string& path, const FoundEntry& entry,
                             std::string_view padded_value) {
  std::unique_ptr<UpdateFile> file = platform.OpenForUpdate(path);
  if (!file) return InscribeResult::kLineMoved;
  std::string expected(entry.line.text);
  expected += entry.line.ending;
  std::string present;
  if (!file->Read(entry.line.offset, expected.size(), &present)) return InscribeResult::kFailed;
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
      WriteIOLog(platform, "!!! Inscription into [" + path + "] failed.");
      return InscribeResult::kFailed;
    }
    i = run_end;
  }
  return InscribeResult::kWritten;
}

bool RewriteDatabank(Platform& platform, SwapLock& lock, const std::string& path,
                     std::string_view key, std::string_view value) {
  if (!lock.held()) {
    WriteIOLog(platform, "!!! Rewrite of [" + path + "] given up: no swap file.");
    return false;
  }
  std::string entry = value.empty() ? std::string() : EntryLine(key, value);
  if (!platform.FileExists(path)) return entry.empty() || platform.Append(path, entry);

  if (!platform.MoveReplacing(path, lock.path())) {
    WriteIOLog(platform, "!!! Swap conflict [" + lock.path() + "] cannot move [" + path +
                             "]. Write given up.");
    return false;
  }
  std::string old_contents;
  if (!platform.ReadAll(lock.path(), &old_contents)) {
    RestoreFromSwap(platform, lock, path);
    return false;
  }
  // Whole lines in one write: a program appending meanwhile (without the
  // lock) never gets its line split by ours.
  if (!platform.Append(path, KeptLines(old_contents, key) + entry)) {
    RestoreFromSwap(platform, lock, path);
    return false;
  }
  return true;
}

}  // namespace zel
