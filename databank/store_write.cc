// Set: writing or removing an entry, in three steps.
//
// 1. The look without the lock: when the write cache or the file shows that
//    the key already has the value, nothing is written and no lock taken.
// 2. The write under the databank's locks (swap_lock.h): the cheapest method
//    the file calls for, an append for a new key, an in-place inscription
//    when the value fits the entry's room, else a rewrite. Our writers take
//    the lock for every write, so they never lose each other's updates; the
//    write goes to the databank's path as stored on disk, so a write through
//    another spelling neither takes another lock nor renames the file.
// 3. The bookkeeping: the write cache remembers the value with the stamp the
//    write left, and older answers for the file are forgotten.
#include <optional>

#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/io_log.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"
#include "databank/swap_names.h"
#include "databank/write_methods.h"

namespace zel {
namespace {

// Why a key or value cannot be written (RefuseEntry), as the I/O log says it.
const char* RefusalReason(const std::string& key, const std::string& value) {
  switch (RefuseEntry(key, value)) {
    case EntryRefusal::kKeyHasEquals:
      return "the key contains \"=\"";
    case EntryRefusal::kKeyHasLineBreak:
      return "the key contains a line break";
    case EntryRefusal::kValueHasLineBreak:
      return "the value contains a line break";
    case EntryRefusal::kNone:
      break;
  }
  return nullptr;
}

// What the look before the lock found.
struct LookBefore {
  bool skip = false;      // the write cache says the value is written: nothing to do
  bool recorded = false;  // the file holds the value already
  FileInfo info;          // the file as looked at
  std::string stamp;      // its stamp; "" when it was missing
  // What it held, when it was read (or a kept reading of it answered).
  std::optional<IndexedContents> contents;
  std::string swap_folder;  // where a kept reading looked for a swap file
  bool scanned = false;     // the contents are a reader's kept reading
};

// Step 1. For a value that is not empty: does the file hold it already?
LookBefore LookWithoutLock(DatabankStore::State& state, const std::string& path,
                           const std::string& key, const std::string& value) {
  Platform& platform = state.platform;
  LookBefore look;
  if (!platform.Stat(path, &look.info)) return look;
  look.stamp = FileStampOf(look.info);
  if (value.empty()) return look;
  std::string cached;
  if (state.write_cache.Lookup(path, look.stamp, key, &value, &cached)) {
    look.skip = true;
    return look;
  }
  // Most registrations write values the file already holds: they need
  // neither a write nor the lock. Looking takes no lock: it is what any
  // reader does, and a writer that changes the entry right after is simply
  // ordered after us.
  look.swap_folder = zel::SwapFolder(state);
  if (std::optional<KeptReadings::Taken> kept = state.kept.Take(path, look.stamp)) {
    look.contents = std::move(kept->contents);
    look.swap_folder = std::move(kept->swap_folder);
    look.scanned = kept->scanned;
  } else {
    std::string read;
    if (platform.ReadAll(path, &read)) look.contents = state.kept.Recognize(path, std::move(read));
  }
  if (look.contents) {
    FoundEntry entry = look.contents->Find(key);
    look.recorded = entry.found && EqualsIgnoreCase(EntryValue(entry.line.text), value);
  }
  return look;
}

std::optional<std::string> Rewrite(Platform& platform, SwapLock& lock, const std::string& stored,
                                   const std::string& key, const std::string& value) {
  // A databank that is a symbolic link is rewritten where the link leads, so
  // the link stays and its target gets the new contents.
  if (!RewriteDatabank(platform, lock, stored, platform.LinkTarget(stored), key, value)) {
    return std::nullopt;
  }
  return value;
}

// Runs the method the file calls for; the value as written, or nothing when
// the write failed. `stored` is the databank's path as stored. `*contents`
// is what the file holds when `known`; else it is read here. After an append
// or an inscription it is what the file is expected to hold, and `*edited`
// is true.
std::optional<std::string> WriteLocked(Platform& platform, SwapLock& lock,
                                       const std::string& stored, const std::string& key,
                                       const std::string& value, bool known,
                                       IndexedContents* contents, bool* edited) {
  *edited = false;
  if (value.empty()) return Rewrite(platform, lock, stored, key, value);
  // The file read is what decides; only when it cannot be read does a
  // second, independent look tell a missing databank (append, creating it)
  // from one that cannot be read (the rewrite, which checks it may write).
  if (!known) {
    std::string read;
    if (!platform.ReadAll(stored, &read)) {
      FileInfo info;
      if (platform.Stat(stored, &info)) return Rewrite(platform, lock, stored, key, value);
      if (!AppendEntry(platform, stored, {}, key, value)) return std::nullopt;
      return value;
    }
    *contents = IndexedContents(std::move(read));
  }

  FoundEntry entry = contents->Find(key);
  if (!entry.found) {
    if (!AppendEntry(platform, stored, contents->text(), key, value)) return std::nullopt;
    contents->Append(AppendedText(contents->text(), key, value));
    *edited = true;
    return value;
  }
  if (EqualsIgnoreCase(EntryValue(entry.line.text), value)) return value;  // already recorded
  if (value.size() > entry.room()) return Rewrite(platform, lock, stored, key, value);

  std::string padded = value;
  padded.resize(entry.room(), ' ');
  switch (InscribeEntry(platform, stored, entry, padded)) {
    case InscribeResult::kWritten:
      contents->OverwriteValue(entry.line.offset + entry.equals_index + 1, padded);
      *edited = true;
      return padded;
    case InscribeResult::kFailed:
      return std::nullopt;
    case InscribeResult::kLineMoved:
      break;
  }
  return Rewrite(platform, lock, stored, key, value);
}

// What step 2 did.
struct Outcome {
  std::optional<std::string> written;  // the value as written
  std::string stamp;                   // the file's stamp right after, under the locks
};

// Step 2.
Outcome WriteUnderLocks(DatabankStore::State& state, const std::string& name,
                        const std::string& path, const std::string& key, const std::string& value,
                        LookBefore* look, LockWait wait) {
  Platform& platform = state.platform;
  Outcome outcome;
  // Swap files are looked up without regard to letter case, so the lock is
  // the same whichever spelling names it, even while a rewrite has moved
  // the databank away and its name as stored cannot be read.
  const std::string spelled = StoredDatabankPath(platform, path);
  SwapLocks locks =
      TakeSwapLocks(platform, SwapNamesOf(zel::SwapFolder(state), name, spelled), spelled, wait);
  if (!locks.may_write()) return outcome;
  // Under the lock no rewrite of ours is under way: the databank's name as
  // stored on disk is what every write goes to. (The name found for the lock
  // may be the name as given: the databank may have been away in another
  // writer's swap file at that moment.)
  const std::string stored = StoredDatabankPath(platform, path);
  // What the look before the lock read still holds when the file kept its
  // stamp from then to now. (Should an inscription of another program that
  // left the stamp as it was have slipped in, the entry's line no longer
  // reads as looked at, and the inscription goes by a rewrite instead.)
  IndexedContents contents;
  const bool known = look->contents && FileStamp(platform, stored) == look->stamp;
  if (known) contents = std::move(*look->contents);
  bool edited = false;
  outcome.written =
      WriteLocked(platform, locks.ours(), stored, key, value, known, &contents, &edited);
  if (edited) state.kept.Expect(path, std::move(contents));
  FileInfo now;
  if (outcome.written && platform.Stat(path, &now)) outcome.stamp = FileStampOf(now);
  // A writer stalled past the lock's time-out may have lost its lock to
  // another writer, who then restored or rewrote the databank: what this one
  // wrote meanwhile may be gone. Releasing looks whether the locks are still
  // ours.
  if (!locks.Release() && outcome.written) {
    WriteIOLog(platform, "!!! Write to [" + stored + "] may be lost: its lock [" +
                             locks.ours().path() + "] was taken over meanwhile.");
    outcome.written.reset();
  }
  return outcome;
}

}  // namespace

void DatabankStore::Set(const std::string& name, const std::string& key, const std::string& value) {
  SetEntry(name, key, value, LockWait::kWait);
}

void DatabankStore::SetEntry(const std::string& name, const std::string& key,
                             const std::string& value, LockWait wait) {
  State& state = *state_;
  std::string trimmed_name = Trim(name);
  std::string trimmed_key = Trim(key);
  std::string trimmed_value = Trim(value);
  if (trimmed_name.empty() || trimmed_key.empty()) return;
  if (const char* reason = RefusalReason(trimmed_key, trimmed_value)) {
    WriteIOLog("!!! Set refused for [" + trimmed_name + "]: " + reason + ".");
    return;
  }
  // An empty path is how ResolveDatabankPath refuses a name (it never
  // answers a path that ends with a backslash).
  std::string path = ResolveDatabankPath(trimmed_name);
  if (path.empty()) return;

  LookBefore look = LookWithoutLock(state, path, trimmed_key, trimmed_value);
  if (look.skip) return;
  if (look.recorded) {
    // The reading is kept for the next look; one made here serves writers
    // only (no look for a rewrite under way went with it).
    state.kept.Keep(path, look.stamp, look.info.id, look.swap_folder, std::move(*look.contents),
                    look.scanned);
    RecordWrite(state, path, trimmed_key, trimmed_value, look.stamp);
    return;
  }
  Outcome outcome =
      WriteUnderLocks(state, trimmed_name, path, trimmed_key, trimmed_value, &look, wait);
  // Step 3. What was kept of the file before the write no longer holds (a
  // write may leave the stamp as it was, within one tick of the file
  // system's clock).
  state.kept.ForgetFile(look.info.id);
  if (outcome.written) RecordWrite(state, path, trimmed_key, *outcome.written, outcome.stamp);
}

}  // namespace zel
