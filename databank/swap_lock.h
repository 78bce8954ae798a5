// Swap files: the write lock between the programs of the cluster.
//
// A databank's swap file is TempDir & "\DSP.<folder>.<file>.TMP". While it
// exists, a writer is at work on that databank. Our writers take the lock by
// creating the swap file exclusively (a file that already exists is someone
// else's lock: wait) and release it by deleting it; a rewrite moves the
// databank onto its own swap file and rebuilds the databank from it. Other
// programs only look for the file, so they see the lock as they always did.
//
// So a swap file is either empty (a lock of ours around an append or an
// inscription: the databank itself is whole) or holds a databank as it was
// before a rewrite began (the databank's own file is then missing or being
// rebuilt).
//
// One lock per databank: the swap name comes from the databank's path in its
// one stored spelling (Platform::StoredPath), so "C:/Cluster/RACE",
// "c:\cluster\race" and "C:\Cluster\.\RACE" all meet at the lock of
// "C:\Cluster\RACE", and the spelling the cluster uses gives the name every
// other program uses.
//
// A lock's age is its own: a waiter's 7-second clock starts when it first
// sees a swap file and starts again whenever the file it sees is another one
// (another identity, or gone in between). A swap file that stays for more
// than 7 seconds is the leftover of a writer that died or stalled. Its
// contents are never thrown away: an empty one is deleted ("!!! Swap conflict
// [path] TIMEOUT. File removed."), one that holds a databank goes back as the
// databank when that is missing, and else is kept under a recovery name
// beside it; the I/O log says which.
//
// Waits poll the file with pauses that grow to a few milliseconds, and
// measure time on the full date and time, so a wait across midnight lasts as
// long as any other.
#ifndef ZEL_DATABANK_SWAP_LOCK_H_
#define ZEL_DATABANK_SWAP_LOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zel {

inline constexpr int64_t kSwapTimeoutMs = 7000;
// The longest pause between two looks at a swap file.
inline constexpr int kSwapPollMaxMs = 10;

// The folder part of a databank's swap file: "Root" for "C:\FileLoc" (letter
// case aside) and for names without a folder, else the name of the folder
// that holds the databank (the drive, "D:", for a file in a drive's root).
std::string SwapFolderPart(std::string_view name);

// temp_dir & "\DSP." & folder part & "." & file_part & ".TMP".
std::string SwapPath(std::string_view temp_dir, std::string_view name, std::string_view file_part);

// The swap path of the databank at `stored_path` (a path as StoredPath gives
// it): the file part is its last name. Readers and writers both use this.
std::string DatabankSwapPath(std::string_view temp_dir, std::string_view stored_path);

// A databank path in its stored spelling; the path as given when the
// platform cannot tell.
std::string StoredDatabankPath(Platform& platform, const std::string& path);

// The contents of the databank whose rewrite is under way, as they were
// before it began: what its swap file holds. False for an empty swap file (a
// lock around an append or an inscription) and for none.
bool ReadSwapContents(Platform& platform, const std::string& swap_path, std::string* contents);

// A write lock, taken or not. Releasing deletes the swap file, but only while
// it is still the file this lock made or moved there: a lock that was taken
// over (after a stall past the time-out) is left to its new owner.
class SwapLock {
 public:
  enum class State {
    kHeld,     // the swap file is ours
    kNoLock,   // the swap file could not be made: appends go ahead unlocked
    kGivenUp,  // another writer's swap file could not be cleared: no write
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

  // The swap file is now the file that was just moved onto it (the
  // databank being rewritten): that file's identity is the lock's.
  void AdoptMovedFile();
  // True while the swap file is still the one this lock holds.
  bool StillOurs();
  // Deletes the swap file if it is still ours. One that cannot be deleted is
  // reported in the I/O log (it then stays until the time-out of the next
  // writer).
  void Release();
  // The swap file is no longer ours to delete (moved back onto the
  // databank, or kept as the only copy of its contents).
  void Disown() { state_ = State::kNoLock; }

 private:
  Platform* platform_ = nullptr;
  std::string path_;
  State state_ = State::kNoLock;
  FileId id_;
};

// Creates the swap file exclusively; while another one is there, waits and
// tries again. The wait clock restarts whenever the swap file seen is another
// one; one that outlives 7 seconds is cleared as above (`databank_path`, the
// databank's path as stored, is where a databank found in it goes back).
// Comes back:
// - held, once the swap file is ours;
// - kNoLock when the swap file cannot be created for another reason than its
//   existence (folder missing, name not allowed), after a few tries, logged;
// - kGivenUp when a stale swap file could not be cleared for another 7
//   seconds, logged.
SwapLock AllocateSwap(Platform& platform, const std::string& swap_path,
                      const std::string& databank_path);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_LOCK_H_
