#include "databank/swap_lock.h"

#include <utility>

#include "common/clock.h"
#include "databank/io_log.h"
#include "databank/owner_marks.h"
#include "databank/swap_recovery.h"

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

}  // namespace

SwapLock::SwapLock(Platform* platform, std::string path, State state, FileId id)
    : platform_(platform), path_(std::move(path)), state_(state), id_(id) {}

SwapLock::SwapLock(SwapLock&& other) noexcept
    : platform_(other.platform_),
      path_(std::move(other.path_)),
      state_(other.state_),
      id_(other.id_),
      marked_databank_(std::move(other.marked_databank_)),
      mark_path_(std::move(other.mark_path_)) {
  other.state_ = State::kNoLock;
  other.mark_path_.clear();
}

SwapLock& SwapLock::operator=(SwapLock&& other) noexcept {
  if (this != &other) {
    Release();
    platform_ = other.platform_;
    path_ = std::move(other.path_);
    state_ = other.state_;
    id_ = other.id_;
    marked_databank_ = std::move(other.marked_databank_);
    mark_path_ = std::move(other.mark_path_);
    other.state_ = State::kNoLock;
    other.mark_path_.clear();
  }
  return *this;
}

SwapLock::~SwapLock() { Release(); }

void SwapLock::MarkHolding(const std::string& databank, const FileId& file) {
  if (!held()) return;
  const std::string mark = OwnerMarkPath(path_, databank, file);
  if (!LeaveOwnerMark(*platform_, mark, databank)) return;
  marked_databank_ = databank;
  mark_path_ = mark;
}

void SwapLock::AdoptMovedFile() {
  FileInfo info;
  if (!held() || !StatOwnLock(*platform_, path_, &info)) return;
  id_ = info.id;
  if (mark_path_.empty()) return;
  const std::string fitting = OwnerMarkPath(path_, marked_databank_, info.id);
  if (fitting == mark_path_) return;
  // Moved across volumes: another file, whose mark is made afresh.
  DropMark();
  if (LeaveOwnerMark(*platform_, fitting, marked_databank_)) mark_path_ = fitting;
}

void SwapLock::DropMark() {
  if (mark_path_.empty()) return;
  platform_->RemoveFile(mark_path_);
  mark_path_.clear();
}

bool SwapLock::StillOurs() {
  FileInfo info;
  return held() && StatOwnLock(*platform_, path_, &info) && info.id == id_;
}

bool SwapLock::Release() {
  if (!held()) return true;
  state_ = State::kNoLock;
  // The mark goes first: a swap file without one, beside a databank that
  // holds all it holds, is simply removed by whoever finds it.
  DropMark();
  FileInfo info;
  if (!StatOwnLock(*platform_, path_, &info)) {
    WriteIOLog(*platform_, "!!! Swap file [" + path_ + "] was gone before its writer released it.");
    return false;
  }
  if (info.id != id_) {
    WriteIOLog(*platform_,
               "!!! Swap file [" + path_ + "] was taken over by another writer; left to it.");
    return false;
  }
  if (!RemoveOwnLock(*platform_, path_)) {
    WriteIOLog(*platform_, "!!! Swap file [" + path_ + "] could not be removed.");
  }
  return true;
}

SwapLock AllocateSwap(Platform& platform, const std::string& swap_path, const std::string& databank,
                      LockWait wait) {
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
    if (wait == LockWait::kTryOnce) {
      return SwapLock(
          &platform, swap_path,
          created == CreateResult::kExists ? SwapLock::State::kBusy : SwapLock::State::kNoLock);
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
      if (ClearStaleSwap(platform, swap_path, seen.id, databank) == Recovery::kCleared) {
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

bool SwapLocks::may_write() const {
  const bool ours_ok = ours_.held() || ours_.state() == SwapLock::State::kNoLock;
  const bool theirs_ok =
      theirs_.path().empty() || theirs_.held() || theirs_.state() == SwapLock::State::kNoLock;
  return ours_ok && theirs_ok;
}

bool SwapLocks::Release() {
  const bool theirs_kept = theirs_.Release();
  const bool ours_kept = ours_.Release();
  return theirs_kept && ours_kept;
}

SwapLocks TakeSwapLocks(Platform& platform, const SwapNames& names, const std::string& databank,
                        LockWait wait) {
  SwapLocks locks;
  locks.ours_ = AllocateSwap(platform, names.ours, databank, wait);
  if (!locks.may_write() || names.theirs.empty()) return locks;
  locks.theirs_ = AllocateSwap(platform, names.theirs, databank, wait);
  if (!locks.may_write()) locks.ours_.Release();
  return locks;
}

}  // namespace zel
