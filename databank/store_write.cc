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
#include "databank/io_log.h"
#include "databank/store.h"
#include "databank/store_state.h"
#include "databank/swap_lock.h"
#include "databank/write_methods.h"

namespace zel {
namespace {

// Why a key or value cannot be written: "=" in a key would make another key,
// a line break would split the line and forge or damage entries.
const char* RefusalReason(const std::string& key, const std::string& value) {
  if (key.find('=') != std::string::npos) return "the key contains \"=\"";
  if (HasLineBreak(key)) return "the key contains a line break";
  if (HasLineBreak(value)) return "the value contains a line break";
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
// the write failed. `path` is the databank's path as stored. `known` is the
// databank's contents when they were read just before the lock was taken and
// the file has not changed since; else it is read here.
std::optional<std::string> WriteLocked(Platform& platform, SwapLock& lock, const std::string& path,
                                       const std::string& key, const std::string& value,
                                       const std::string* known) {
  if (value.empty()) return Rewrite(platform, lock, path, key, value);
  // The file read is what decides; only when it cannot be read does a
  // second, independent look tell a missing databank (append, creating it)
  // from one that cannot be read (the rewrite, which checks it may write).
  std::string read;
  const bool have = known != nullptr || platform.ReadAll(path, &read);
  const std::string& contents = known != nullptr ? *known : read;
  if (!have) {
    FileInfo info;
    if (platform.Stat(path, &info)) return Rewrite(platform, lock, path, key, value);
    if (!AppendEntry(platform, path, {}, key, value)) return std::nullopt;
    return value;
  }

  FoundEntry entry = FindEntry(contents, key);
  if (!entry.found) {
    if (!AppendEntry(platform, path, contents, key, value)) return std::nullopt;
    return value;
  }
  if (EqualsIgnoreCase(EntryValue(entry.line.text), value)) return value;  // already recorded
  if (value.size() > entry.room()) return Rewrite(platform, lock, path, key, value);

  std::string padded = value;
  padded.resize(entry.room(), ' ');
  switch (InscribeEntry(platform, path, entry, padded)) {
    case InscribeResult::kWritten:
      return padded;
    case InscribeResult::kFailed:
      return std::nullopt;
    case InscribeResult::kLineMoved:
      break;
  }
  return Rewrite(platform, lock, path, key, value);
}

// True when the key's first entry in `contents` already holds `value`
// (without regard to letter case). Looking takes no lock: it is what any
// reader does, and a writer that changes the entry right after is simply
// ordered after us.
bool AlreadyRecorded(const std::string& contents, const std::string& key,
                     const std::string& value) {
  FoundEntry entry = FindEntry(contents, key);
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
    zel::WriteIOLog(platform, "!!! Set refused for [" + trimmed_name + "]: " + reason + ".");
    return;
  }
  std::string path = ResolveDatabankPath(trimmed_name);
  if (path.empty() || path.back() == '\\') return;

  // What the file held before the lock (kept from a Query, or read here),
  // and the file's stamp then.
  std::string stamp;
  std::string read;
  const std::string* looked_at = nullptr;
  if (!trimmed_value.empty()) {
    stamp = FileStamp(platform, path);
    std::string cached;
    if (!stamp.empty() &&
        state.write_cache.Lookup(path, stamp, trimmed_key, &trimmed_value, &cached)) {
      return;
    }
    // Most registrations rewrite values the file already holds; they need
    // neither a write nor the lock.
    looked_at = state.kept.Find(path, stamp, ReaderSwapFolder(state));
    if (looked_at == nullptr && !stamp.empty() && platform.ReadAll(path, &read)) looked_at = &read;
    if (looked_at != nullptr && AlreadyRecorded(*looked_at, trimmed_key, trimmed_value)) {
      RecordWrite(state, path, trimmed_key, trimmed_value);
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
  // before that look to now. (Should an inscription of another program that
  // left the stamp as it was have slipped in, the entry's line no longer
  // reads as looked at, and the inscription goes by a rewrite instead.)
  const bool unchanged = looked_at != nullptr && FileStamp(platform, stored) == stamp;
  std::optional<std::string> written = WriteLocked(platform, lock, stored, trimmed_key,
                                                   trimmed_value, unchanged ? looked_at : nullptr);
  // A write of ours may leave the file's stamp as it was (an inscription
  // within the same tick of the file system's clock): the contents kept of
  // earlier readings are not to be trusted after it. (Not before the write:
  // the look above may be one of them.)
  state.kept.ForgetAll();
  // A writer stalled past the lock's time-out may have lost its lock to
  // another writer, who then restored or rewrote the databank: what this one
  // wrote meanwhile may be gone.
  if (written && lock.held() && !lock.StillOurs()) {
    zel::WriteIOLog(platform, "!!! Write to [" + stored + "] may be lost: its lock [" +
                                  lock.path() + "] was taken over meanwhile.");
    lock.Disown();
    written.reset();
  }
  lock.Release();
  if (written) RecordWrite(state, path, trimmed_key, *written);
}

}  // namespace zel
