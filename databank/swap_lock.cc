#include "databank/swap_lock.h"

#include <utility>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text.h"
#include "databank/io_log.h"

namespace zel {
namespace {

// The file-location databank's swap file ignores its folder, so that every
// program meets at "DSP.Root.FileLoc.TMP".
constexpr std::string_view kFileLocation = "C:\\FileLoc";

// When the swap path is free by the look-up but cannot be created because
// something of that name exists (a folder, say), this many passes in a row
// mean that it never will be: the lock is given up instead of waiting forever.
constexpr int kPhantomPasses = 200;

// Starts or goes on with a wait that found the swap file now; true once it has
// lasted more than the time-out. A clock set back starts the wait again.
bool WaitExpired(Platform& platform, int64_t* wait_start_ms) {
  int64_t now = AbsoluteMs(platform.Now());
  if (*wait_start_ms < 0 || now < *wait_start_ms) {
    *wait_start_ms = now;
    return false;
  }
  return now - *wait_start_ms > kSwapTimeoutMs;
}

}  // namespace

std::string SwapFolderPart(std::string_view name) {
  if (name == kFileLocation) return "Root";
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

std::string WriterSwapPath(Platform& platform, std::string_view temp_dir, std::string_view name) {
  std::string file_part = platform.StoredName(std::string(name));
  if (file_part.empty()) file_part = LastComponent(name);
  return SwapPath(temp_dir, name, file_part);
}

SwapLock::SwapLock(Platform* platform, std::string path, bool held)
    : platform_(platform), path_(std::move(path)), held_(held) {}

SwapLock::SwapLock(SwapLock&& other) noexcept
    : platform_(other.platform_), path_(std::move(other.path_)), held_(other.held_) {
  other.held_ = false;
}

SwapLock& SwapLock::operator=(SwapLock&& other) noexcept {
  if (this != &other) {
    Release();
    platform_ = other.platform_;
    path_ = std::move(other.path_);
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

SwapLock::~SwapLock() { Release(); }

void SwapLock::Release() {
  if (!held_) return;
  held_ = false;
  if (!platform_->RemoveFile(path_)) {
    WriteIOLog(*platform_, "!!! Swap file [" + path_ + "] could not be removed.");
  }
}

SwapLock AllocateSwap(Platform& platform, const std::string& temp_dir, const std::string& name) {
  std::string trimmed = Trim(name);
  std::string swap = WriterSwapPath(platform, temp_dir, trimmed);
  int64_t wait_start_ms = -1;
  bool reported_stuck = false;
  int phantom_passes = 0;
  for (;;) {
    if (!platform.FileExists(swap)) {
      CreateResult created = platform.CreateExclusive(swap);
      if (created == CreateResult::kCreated) return SwapLock(&platform, swap, true);
      if (created == CreateResult::kFailed || ++phantom_passes >= kPhantomPasses) {
        WriteIOLog(platform, "!!! Swap file [" + swap + "] could not be created. No write lock.");
        return SwapLock(&platform, swap, false);
      }
      // Another writer took the lock between our look and our create: a new
      // lock, so a new wait.
      wait_start_ms = -1;
    } else {
      phantom_passes = 0;
    }
    if (WaitExpired(platform, &wait_start_ms)) {
      if (platform.RemoveFile(swap)) {
        WriteIOLog(platform, "!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
        wait_start_ms = -1;
        reported_stuck = false;
        continue;
      }
      if (!reported_stuck) {
        WriteIOLog(platform,
                   "!!! Swap conflict [" + swap + "] TIMEOUT. File could not be removed.");
        reported_stuck = true;
      }
    }
    platform.SleepMs(kSwapPollMs);
  }
}

bool WaitWhileSwapExists(Platform& platform, const std::string& swap_path, int64_t* wait_start_ms) {
  while (platform.FileExists(swap_path)) {
    if (WaitExpired(platform, wait_start_ms)) return false;
    platform.SleepMs(kSwapPollMs);
  }
  return true;
}

}  // namespace zel
