// Swap files: the write lock between the programs of the cluster.
//
// While a databank's swap file exists (see swap_names.h for its names), a
// writer is at work on that databank. Our writers take the lock by creating
// the swap file exclusively (a file that already exists is someone else's
// lock: wait) and release it by deleting it; a rewrite moves the databank
// onto its own swap file, marked as holding it (owner_marks.h), and rebuilds
// the databank from it. Other programs only look for the file, so they see
// the lock as they always did.
//
// So a swap file is either empty (a lock of ours around an append or an
// inscription: the databank itself is whole) or holds a databank as it was
// before a rewrite began (the databank's own file is then missing or being
// rebuilt).
//
// Each databank is locked under both of its swap names, ours first and then
// the other programs' one for the spelling given, and released the other way
// round.
//
// A lock's age is its own: a waiter's 7-second clock starts when it first
// sees a swap file and starts again whenever the file it sees is another one
// (another identity, or gone in between). A swap file that stays for more
// than 7 seconds is the leftover of a writer that died or stalled, and is
// cleared without losing what it holds (swap_recovery.h).
//
// Waits poll the file with pauses that grow to a few milliseconds, and
// measure time on the full date and time, so a wait across midnight lasts as
// long as any other.
#ifndef ZEL_DATABANK_SWAP_LOCK_H_
#define ZEL_DATABANK_SWAP_LOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "databank/swap_names.h"
#include "platform/platform.h"

namespace zel {

inline constexpr int64_t kSwapTimeoutMs = 7000;
// The longest pause between two looks at a swap file.
inline constexpr int kSwapPollMaxMs = 10;

// A write lock, taken or not. Releasing deletes the swap file, but only while
// it is still the file this lock made or moved there: a lock that was taken
// over (after a stall past the time-out) is left to its new owner.
class SwapLock {
 public:
  enum class State {
    kHeld,     // the swap file is ours
    kNoLock,   // the swap file could not be made: appends go ahead unlocked
    kGivenUp,  // another writer's swap file could not be cleared: no write
    kBusy,     // another writer holds it, and the lock was only to be tried
  };

  SwapLock() = default;
  SwapLock(Platform* platform, std::string path, State state, FileId id = {});
  SwapLock(SwapLock&& other) noexcept;
  SwapLock& operator=(SwapLock&& other) noexcept;
  SwapLock(const SwapLock&) = delete;
  SwapLock& operator=(const SwapLock&) = delete;
  ~SwapLock();

  const std::string& path() const { return path_; }
  bool held() const { return state_ == State::kHeld; }
  State state() const { return state_; }

  // Marks the swap file as about to hold `databank` (its stored path), whose
  // file is `file`: the move that follows keeps that file's identity.
  void MarkHolding(const std::string& databank, const FileId& file);
  // The swap file is now the file that was just moved onto it (the databank
  // being rewritten): that file's identity is the lock's, and the mark is
  // made to fit it, should the move have made another file (across volumes).
  void AdoptMovedFile();
  // True while the swap file is still the one this lock holds.
  bool StillOurs();
  // Removes the owner mark: the swap file no longer holds the databank.
  void DropMark();
  // Removes the mark and deletes the swap file if it is still ours. One that
  // cannot be deleted is reported in the I/O log (it then stays until the
  // time-out of the next writer). False when the swap file was no longer
  // ours (taken over by another writer, or gone), which the log says too.
  bool Release();
  // The swap file is no longer ours to delete (moved back onto the
  // databank, or kept as the only copy of its contents, with its mark).
  void Disown() { state_ = State::kNoLock; }

 private:
  Platform* platform_ = nullptr;
  std::string path_;
  State state_ = State::kNoLock;
  FileId id_;
  std::string marked_databank_;  // "" while unmarked
  std::string mark_path_;
};

// How a lock is taken.
enum class LockWait {
  kWait,     // wait for another writer's lock, clearing it once stale
  kTryOnce,  // one try; another writer's lock (fresh or stale) means kBusy
};

// Creates the swap file exclusively; while another one is there, waits and
// tries again. The wait clock restarts whenever the swap file seen is another
// one; one that outlives 7 seconds is cleared (`databank`, the stored path of
// the databank written, is where a databank found in it goes back). Comes
// back:
// - held, once the swap file is ours;
// - kNoLock when the swap file cannot be created for another reason than its
//   existence (folder missing, name not allowed), after a few tries, logged;
// - kGivenUp when a stale swap file could not be cleared for another 7
//   seconds, logged;
// - kBusy, with kTryOnce, when another writer's swap file is there.
SwapLock AllocateSwap(Platform& platform, const std::string& swap_path, const std::string& databank,
                      LockWait wait = LockWait::kWait);

// Both locks of one databank.
class SwapLocks {
 public:
  SwapLocks() = default;
  SwapLocks(SwapLocks&&) = default;
  SwapLocks& operator=(SwapLocks&&) = default;
  ~SwapLocks() { Release(); }

  // The lock under our own name: a rewrite moves the databank onto it.
  SwapLock& ours() { return ours_; }
  // Whether the write may go ahead: our lock is held (or could not be made
  // at all, which lets appends go ahead) and the other name's is held or
  // not needed.
  bool may_write() const;
  // Releases the other programs' lock first, then ours. False when either
  // was no longer ours (see SwapLock::Release).
  bool Release();

 private:
  friend SwapLocks TakeSwapLocks(Platform& platform, const SwapNames& names,
                                 const std::string& databank, LockWait wait);
  SwapLock ours_;
  SwapLock theirs_;
};

// Takes our lock, then the other programs' one when it has another name.
SwapLocks TakeSwapLocks(Platform& platform, const SwapNames& names, const std::string& databank,
                        LockWait wait);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_LOCK_H_
