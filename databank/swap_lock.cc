#include "databank/swap_lock.h"

#include <utility>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/file_locations.h"
#include "databank/io_log.h"

namespace zel {
namespace {

// When the swap path is free by the look-up but cannot be created because
// something of that name exists (a folder, say), this many passes in a row
// mean that it never will be: the lock is given up instead of waiting forever.
constexpr int kPhantomPasses = 200;

// A create that fails outright is tried again this many times, with the
// usual pauses, before the write goes ahead without the lock: on Windows a
// swap file that its writer has just deleted, while another program still
// had it open for a look, refuses to be created for that moment.
constexpr int kCreateTries = 3;

// A look at our own swap file, or its removal, that fails is tried again a
// few times before it counts: taking a transient failure for "gone" or
// "another file" would leave our lock behind, or report a write lost that
// was made.
constexpr int kOwnLockTries = 3;

template <typename Attempt>
bool Tried(Attempt attempt) {
  for (int i = 0; i < kOwnLockTries; ++i) {
    if (attempt()) return true;
  }
  return false;
}

bool StatOwnLock(Platform& platform, const std::string& path, FileInfo* info) {
  return Tried([&] { return platform.Stat(path, info); });
}

bool RemoveOwnLock(Platform& platform, const std::string& path) {
  return Tried([&] { return platform.RemoveFile(path); });
}

// The clock of one wait: which swap file it watches and since when.
class LockWatch {
 public:
  // Notes a look that found the file `seen`; true once that same file has
  // been there for more than the time-out. Another file, or a clock set
  // back, starts the clock again.
  bool Expired(Platform& platform, const FileId& seen) {
    int64_t now = AbsoluteMs(platform.Now());
    if (since_ms_ < 0 || seen != id_ || now < since_ms_) {
      id_ = seen;
      since_ms_ = now;
      return false;
    }
    return now - since_ms_ > kSwapTimeoutMs;
  }
  // The file was gone at a look: whatever comes next is a new lock.
  void Reset() { since_ms_ = -1; }

 private:
  FileId id_;
  int64_t since_ms_ = -1;
};

// Pauses between looks grow from 1 ms to kSwapPollMaxMs: a short lock is
// met at once, a long one costs few looks.
class Pacer {
 public:
  void Pause(Platform& platform) {
    platform.SleepMs(pause_ms_);
    pause_ms_ = pause_ms_ * 2 > kSwapPollMaxMs ? kSwapPollMaxMs : pause_ms_ * 2;
  }
  void Restart() { pause_ms_ = 1; }

 private:
  int pause_ms_ = 1;
};

// "MMDDYYYY-hhmmss" of now, for recovery names.
std::string CompactStamp(const LocalTime& t) {
  std::string date = DateText(t);
  std::string time = TimeText(t);
  std::string stamp;
  for (char c : date + "-" + time) {
    if (c != ':' && !(c == '-' && stamp.size() < 8)) stamp += c;
  }
  return stamp;
}

// Moves a stale swap file that holds a databank to a name of its own beside
// it: "<swap path>.<MMDDYYYY-hhmmss>[-n].RECOVERED". "" when it cannot.
std::string KeepAside(Platform& platform, const std::string& swap) {
  const std::string base = swap + "." + CompactStamp(platform.Now());
  for (int n = 1; n <= 100; ++n) {
    std::string keep = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".RECOVERED";
    MoveResult moved = platform.MoveNoReplace(swap, keep);
    if (moved == MoveResult::kMoved) return keep;
    if (moved == MoveResult::kFailed) return "";
  }
  return "";
}

// Where a databank found in a stale swap file goes back: `databank` with
// the file name the swap file carries, when that is the same name in another
// letter case (it is the name as stored when the rewrite began; `databank`
// is spelled as its writer named it, which, with the databank away, may be
// in another case).
std::string RestoreTarget(Platform& platform, const std::string& swap,
                          const std::string& databank) {
  const std::string file = LastComponent(databank);
  const std::string head = "DSP." + SwapFolderPart(databank) + ".";
  const std::string on_disk = LastComponent(StoredDatabankPath(platform, swap));
  if (!EqualsIgnoreCase(on_disk, head + file + ".TMP")) return databank;
  const std::string stored_file = on_disk.substr(head.size(), file.size());
  const std::string folder = DirectoryPart(databank);
  return folder.empty() ? stored_file : folder + "\\" + stored_file;
}

enum class Recovery { kCleared, kStuck };

// Clears a swap file that outlived the time-out, without losing what it
// holds. `seen` is the file that was watched: another one in its place is a
// new lock, not this one.
Recovery ClearStaleSwap(Platform& platform, const std::string& swap, const FileId& seen,
                        const std::string& databank) {
  FileInfo info;
  if (!platform.Stat(swap, &info) || info.id != seen) return Recovery::kCleared;
  if (info.size == 0) {
    if (!platform.RemoveFile(swap)) return Recovery::kStuck;
    WriteIOLog(platform, "!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
    return Recovery::kCleared;
  }
  // A databank whose rewrite never finished.
  if (!databank.empty()) {
    const std::string target = RestoreTarget(platform, swap, databank);
    MoveResult back = platform.MoveNoReplace(swap, target);
    if (back == MoveResult::kMoved) {
      WriteIOLog(platform, "!!! Swap conflict [" + swap + "] TIMEOUT. Databank [" + target +
                               "] restored from it.");
      return Recovery::kCleared;
    }
    if (back == MoveResult::kFailed) return Recovery::kStuck;
  }
  std::string keep = KeepAside(platform, swap);
  if (keep.empty()) return Recovery::kStuck;
  WriteIOLog(platform, "!!! Swap conflict [" + swap + "] TIMEOUT. Databank [" + databank +
                           "] exists; the swap file's contents are kept in [" + keep + "].");
  return Recovery::kCleared;
}

}  // namespace

std::string SwapFolderPart(std::string_view name) {
  // The file-location databank's swap file ignores its folder, so that every
  // program meets at "DSP.Root.FileLoc.TMP".
  if (EqualsIgnoreCase(name, kFileLocationDatabank)) return "Root";
  size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos) return "Root";
  std::string folder = LastComponent(name.substr(0, slash));
  return folder.empty() ? "Root" : folder;
}

std::string SwapPath(std::string_view temp_dir, std::string_view name, std::string_view file_part) {
  std::string path(temp_dir);
  path += "\\DSP.";
  path += SwapFolderPart(name);
  path += '.';
  path += file_part;
  path += ".TMP";
  return path;
}

std::string DatabankSwapPath(std::string_view temp_dir, std::string_view stored_path) {
  return SwapPath(temp_dir, stored_path, LastComponent(stored_path));
}

std::string StoredDatabankPath(Platform& platform, const std::string& path) {
  std::string stored = platform.StoredPath(path);
  return stored.empty() ? path : stored;
}

bool ReadSwapContents(Platform& platform, const std::string& swap_path, std::string* contents) {
  FileInfo info;
  return platform.Stat(swap_path, &info) && info.size > 0 &&
         platform.ReadAll(swap_path, contents) && !contents->empty();
}

SwapLock::SwapLock(Platform* platform, std::string path, State state, FileId id)
    : platform_(platform), path_(std::move(path)), state_(state), id_(id) {}

SwapLock::SwapLock(SwapLock&& other) noexcept
    : platform_(other.platform_),
      path_(std::move(other.path_)),
      state_(other.state_),
      id_(other.id_) {
  other.state_ = State::kNoLock;
}

SwapLock& SwapLock::operator=(SwapLock&& other) noexcept {
  if (this != &other) {
    Release();
    platform_ = other.platform_;
    path_ = std::move(other.path_);
    state_ = other.state_;
    id_ = other.id_;
    other.state_ = State::kNoLock;
  }
  return *this;
}

SwapLock::~SwapLock() { Release(); }

void SwapLock::AdoptMovedFile() {
  FileInfo info;
  if (held() && StatOwnLock(*platform_, path_, &info)) id_ = info.id;
}

bool SwapLock::StillOurs() {
  FileInfo info;
  return held() && StatOwnLock(*platform_, path_, &info) && info.id == id_;
}

void SwapLock::Release() {
  if (!held()) return;
  state_ = State::kNoLock;
  FileInfo info;
  if (!StatOwnLock(*platform_, path_, &info)) {
    WriteIOLog(*platform_, "!!! Swap file [" + path_ + "] was gone before its writer released it.");
    return;
  }
  if (info.id != id_) {
    WriteIOLog(*platform_,
               "!!! Swap file [" + path_ + "] was taken over by another writer; left to it.");
    return;
  }
  if (!RemoveOwnLock(*platform_, path_)) {
    WriteIOLog(*platform_, "!!! Swap file [" + path_ + "] could not be removed.");
  }
}

SwapLock AllocateSwap(Platform& platform, const std::string& swap_path,
                      const std::string& databank_path) {
  LockWatch watch;
  Pacer pacer;
  int phantom_passes = 0;
  int failed_creates = 0;
  int64_t stuck_since_ms = -1;
  for (;;) {
    // Taking the lock is the first look: only a create that finds a swap
    // file there is followed by a look at it.
    CreateResult created = platform.CreateExclusive(swap_path);
    if (created == CreateResult::kCreated) {
      FileInfo mine;
      StatOwnLock(platform, swap_path, &mine);
      return SwapLock(&platform, swap_path, SwapLock::State::kHeld, mine.id);
    }
    FileInfo seen;
    if (created == CreateResult::kFailed || !platform.Stat(swap_path, &seen)) {
      // A create that failed outright, tried again a few times; or a swap
      // file gone again at the look (its writer released it: the next pass
      // takes the lock), or one that no look finds (a link to nothing), which
      // ends after a bound.
      const bool give_up = created == CreateResult::kFailed ? ++failed_creates >= kCreateTries
                                                            : ++phantom_passes >= kPhantomPasses;
      if (give_up) {
        WriteIOLog(platform,
                   "!!! Swap file [" + swap_path + "] could not be created. No write lock.");
        return SwapLock(&platform, swap_path, SwapLock::State::kNoLock);
      }
      watch.Reset();
      pacer.Pause(platform);
      continue;
    }
    phantom_passes = 0;
    failed_creates = 0;
    if (watch.Expired(platform, seen.id)) {
      if (ClearStaleSwap(platform, swap_path, seen.id, databank_path) == Recovery::kCleared) {
        watch.Reset();
        pacer.Restart();
        stuck_since_ms = -1;
        continue;
      }
      int64_t now = AbsoluteMs(platform.Now());
      if (stuck_since_ms < 0) {
        stuck_since_ms = now;
        WriteIOLog(platform,
                   "!!! Swap conflict [" + swap_path + "] TIMEOUT. File could not be removed.");
      } else if (now - stuck_since_ms > kSwapTimeoutMs || now < stuck_since_ms) {
        WriteIOLog(platform, "!!! Swap conflict [" + swap_path + "] stays. Write given up.");
        return SwapLock(&platform, swap_path, SwapLock::State::kGivenUp);
      }
    }
    pacer.Pause(platform);
  }
}

}  // namespace zel
