// Set: writing or removing an entry.
//
// Set chooses the cheapest method that works: nothing when the write cache or
// the file shows that the key already has the value, an append for a new key,
// an in-place inscription when the value fits the entry's room, else a
// rewrite. Every write, and the key search that chooses it, happens while the
// databank's swap file is ours, so our writers never lose each other's
// updates. Writes go to the databank's path as stored on disk, so a write
// through another spelling neither takes another lock nor renames the file.
#include <optional>

#include "common/text.h"
#include "databank/entry_format.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"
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

std::optional<std::string> Rewrite(Platform& platform, SwapLock& lock, const std::string& path,
                                   const std::string& key, const std::string& value) {
  // A databank that is a symbolic link is rewritten where the link leads, so
  // the link stays and its target gets the new contents.
  if (!RewriteDatabank(platform, lock, platform.LinkTarget(path), key, value)) return std::nullopt;
  return value;
}

// Runs the method the file calls for; the value as written, or nothing when
// the write failed. `path` is the databank's path as stored. `*contents` is
// the databank's contents when `known` (they were read just before the lock
// was taken and the file has not changed since); else they are read here.
// After an append or an inscription, `*contents` is the whole file as the
// write left it and `*edited` is true.
std::optional<std::string> WriteLocked(Platform& platform, SwapLock& lock, const std::string& path,
                                       const std::string& key, const std::string& value, bool known,
                                       IndexedContents* contents, bool* edited) {
  *edited = false;
  if (value.empty()) return Rewrite(platform, lock, path, key, value);
  // The file read is what decides; only when it cannot be read does a
  // second, independent look tell a missing databank (append, creating it)
  // from one that cannot be read (the rewrite, which checks it may write).
  if (!known) {
    std::string read;
    if (!platform.ReadAll(path, &read)) {
      FileInfo info;
      if (platform.Stat(path, &info)) return Rewrite(platform, lock, path, key, value);
      if (!AppendEntry(platform, path, {}, key, value)) return std::nullopt;
      *contents = IndexedContents(AppendedText({}, key, value));
      *edited = true;
      return value;
    }
    *contents = IndexedContents(std::move(read));
  }

  FoundEntry entry = contents->Find(key);
  if (!entry.found) {
    if (!AppendEntry(platform, path, contents->text(), key, value)) return std::nullopt;
    contents->Append(AppendedText(contents->text(), key, value));
    *edited = true;
    return value;
  }
  if (EqualsIgnoreCase(EntryValue(entry.line.text), value)) return value;  // already recorded
  if (value.size() > entry.room()) return Rewrite(platform, lock, path, key, value);

  std::string padded = value;
  padded.resize(entry.room(), ' ');
  switch (InscribeEntry(platform, path, entry, padded)) {
    case InscribeResult::kWritten:
      contents->OverwriteValue(entry.line.offset + entry.equals_index + 1, padded);
      *edited = true;
      return padded;
    case InscribeResult::kFailed:
      return std::nullopt;
    case InscribeResult::kLineMoved:
      break;
  }
  return Rewrite(platform, lock, path, key, value);
}

// True when the key's first entry (as found in what the file held) already
// holds `value` (without regard to letter case). Looking takes no lock: it is
// what any reader does, and a writer that changes the entry right after is
// simply ordered after us.
bool AlreadyRecorded(const FoundEntry& entry, const std::string& value) {
  return entry.found && EqualsIgnoreCase(EntryValue(entry.line.text), value);
}

}  // namespace

void DatabankStore::Set(const std::string& name, const std::string& key, const std::string& value) {
  State& state = *state_;
  Platform& platform = state.platform;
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

  // What the file held before the lock (kept from a Query, or read here),
  // and the file's stamp then.
  FileInfo before;
  const bool there_before = platform.Stat(path, &before);
  const std::string stamp = there_before ? FileStampOf(before) : std::string();
  std::string read;
  bool have_read = false;
  const IndexedContents* kept = nullptr;
  if (!trimmed_value.empty()) {
    std::string cached;
    if (!stamp.empty() &&
        state.write_cache.Lookup(path, stamp, trimmed_key, &trimmed_value, &cached)) {
      return;
    }
    // Most registrations rewrite values the file already holds; they need
    // neither a write nor the lock.
    if (there_before) kept = KeptContents(state, path, before, stamp);
    if (kept == nullptr && !stamp.empty()) have_read = platform.ReadAll(path, &read);
    if ((kept != nullptr || have_read) &&
        AlreadyRecorded(kept != nullptr ? kept->Find(trimmed_key) : FindEntry(read, trimmed_key),
                        trimmed_value)) {
      RecordWrite(state, path, trimmed_key, trimmed_value, stamp);
      return;
    }
  }

  // Swap files are looked up without regard to letter case, so the lock is
  // the same whichever spelling names it, even while a rewrite has moved
  // the databank away and its name as stored cannot be read.
  const std::string spelled = StoredDatabankPath(platform, path);
  SwapLock lock = AllocateSwap(platform, DatabankSwapPath(state.temp_dir, spelled), spelled);
  if (lock.state() == SwapLock::State::kGivenUp) return;
  // Under the lock no rewrite of ours is under way: the databank's name as
  // stored on disk is what every write goes to.
  const std::string stored = StoredDatabankPath(platform, path);
  // The look before the lock still holds when the file kept its stamp from
  // before that look to now, and the write works on what it read, taken
  // over from it. (Should an inscription of another program that left the
  // stamp as it was have slipped in, the entry's line no longer reads as
  // looked at, and the inscription goes by a rewrite instead.) A write of
  // ours may itself leave the stamp as it was, within one tick of the file
  // system's clock, so no earlier reading is kept past it.
  IndexedContents contents;
  bool known = false;
  if ((kept != nullptr || have_read) && FileStamp(platform, stored) == stamp) {
    std::optional<IndexedContents> taken =
        have_read ? IndexedContents(std::move(read)) : state.kept.Take(path, stamp);
    known = taken.has_value();
    if (known) contents = std::move(*taken);
  }
  if (there_before) state.kept.ForgetFile(before.id);
  bool edited = false;
  std::optional<std::string> written =
      WriteLocked(platform, lock, stored, trimmed_key, trimmed_value, known, &contents, &edited);
  // The file's stamp now, still under the lock: the stamp of what this
  // write left, for the write cache.
  FileInfo now;
  const std::string stamp_after =
      written && platform.Stat(path, &now) ? FileStampOf(now) : std::string();
  if (!stamp_after.empty()) state.kept.ForgetFile(now.id);
  // A writer stalled past the lock's time-out may have lost its lock to
  // another writer, who then restored or rewrote the databank: what this one
  // wrote meanwhile may be gone.
  if (written && lock.held() && !lock.StillOurs()) {
    WriteIOLog("!!! Write to [" + stored + "] may be lost: its lock [" + lock.path() +
               "] was taken over meanwhile.");
    lock.Disown();
    written.reset();
  }
  // Under our lock no rewrite is under way: what this write expects the file
  // to hold is kept with the stamp the write left, to be confirmed by one
  // reading before it answers (programs that append or write in place take
  // no lock, and may have changed the file meanwhile).
  if (written && edited && lock.held() && !stamp_after.empty()) {
    state.kept.Keep(path, stamp_after, now.id, ReaderSwapFolder(state), std::move(contents),
                    /*unconfirmed=*/true);
  }
  lock.Release();
  if (written) RecordWrite(state, path, trimmed_key, *written, stamp_after);
}

}  // namespace zel
