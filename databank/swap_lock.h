// Swap files: the write lock between the programs of the cluster.
//
// A databank's swap file is TempDir & "\DSP.<folder>.<file>.TMP". While it
// exists, a writer is at work on that databank. Our writers take the lock by
// creating the swap file exclusively (a file that already exists is someone
// else's lock: wait) and release it by deleting it; a rewrite moves the
// databank onto its own swap file and rebuilds the databank from it. Other
// programs only look for the file, so they see the lock as they always did.
//
// A swap file that stays for more than 7 seconds of one writer's wait is taken
// for the leftover of a writer that died: it is deleted and the I/O log says
// so. Readers wait for the swap file too, but never delete it.
//
// Waits poll the file with short sleeps, and measure time on the full date and
// time, so a wait across midnight lasts as long as any other.
#ifndef ZEL_DATABANK_SWAP_LOCK_H_
#define ZEL_DATABANK_SWAP_LOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zel {

inline constexpr int64_t kSwapTimeoutMs = 7000;
inline constexpr int kSwapPollMs = 5;

// The folder part of a databank name's swap file: "Root" for exactly
// "C:\FileLoc" and for names without a folder, else the name of the folder
// that holds the databank (the drive, "D:", for a file in a drive's root).
std::string SwapFolderPart(std::string_view name);

// temp_dir & "\DSP." & folder part & "." & file_part & ".TMP".
std::string SwapPath(std::string_view temp_dir, std::string_view name, std::string_view file_part);

// The swap path a writer uses: the file part is the databank's file name as
// stored on disk (looked up by the name itself, relative to the current
// directory), or the name's last component when the databank does not exist.
std::string WriterSwapPath(Platform& platform, std::string_view temp_dir, std::string_view name);

// A taken (or, when the swap file could not be made, untaken) write lock.
// Releasing deletes the swap file; the destructor releases a lock still held.
class SwapLock {
 public:
  SwapLock() = default;
  SwapLock(Platform* platform, std::string path, bool held);
  SwapLock(SwapLock&& other) noexcept;
  SwapLock& operator=(SwapLock&& other) noexcept;
  SwapLock(const SwapLock&) = delete;
  SwapLock& operator=(const SwapLock&) = delete;
  ~SwapLock();

  const std::string& path() const { return path_; }
  bool held() const { return held_; }

  // Deletes the swap file. A file that cannot be deleted is reported in the
  // I/O log (it then stays until the time-out of the next writer).
  void Release();
  // The swap file is gone already (moved back onto the databank).
  void Disown() { held_ = false; }

 private:
  Platform* platform_ = nullptr;
  std::string path_;
  bool held_ = false;
};

// Waits while the databank's swap file exists, then creates it exclusively.
// A swap file that outlives 7 seconds of this wait is removed ("!!! Swap
// conflict [path] TIMEOUT. File removed.") and the wait starts over, so a
// lock taken right after a removal gets its full 7 seconds too. When the swap
// file cannot be created for another reason than its existence (folder
// missing, name not allowed), the I/O log says so and the lock comes back not
// held. `name` is the databank name as given to Set, trimmed.
SwapLock AllocateSwap(Platform& platform, const std::string& temp_dir, const std::string& name);

// For readers: waits while a file exists at `swap_path`. The wait starts at
// the first sighting (`*wait_start_ms`, -1 before it) and ends after 7 s even
// if the file stays; nothing is deleted. True when no swap file is there.
bool WaitWhileSwapExists(Platform& platform, const std::string& swap_path, int64_t* wait_start_ms);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_LOCK_H_
