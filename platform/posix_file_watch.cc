#include "platform/posix_file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "common/text.h"
#include "platform/posix_close_signals.h"
#include "platform/posix_codepage.h"

namespace zel {
namespace {

// What changes a file's contents or puts another file in its place: a writer
// that closes the file after writing (in place or appended; each of the
// cluster's writes opens, writes and closes), a file created, renamed or
// linked onto the name, new times or permissions. A write is seen once it is
// whole, not at each of its pieces; a writer that keeps the file open is
// seen by the caller's next bounded look. The file's removal is left out: a
// reader finds nothing new until a file of the name is there again.
constexpr uint32_t kChangeEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

// Closing an inotify instance waits until the kernel has let go of its
// watches, an RCU grace period: milliseconds, tens on a busy machine, and
// the registry goes on only once its watch is gone. So a watch's marks are
// removed at once, which lets the kernel release them in the background, and
// its instance, empty now, is closed later: when the next one is retired, or
// at the process's end. (Watches are made and dropped on one thread.)
int retired_instance = -1;

void Retire(int instance) {
  if (retired_instance >= 0) close(retired_instance);
  retired_instance = instance;
}

class PosixFileWatch : public FileWatch {
 public:
  explicit PosixFileWatch(const std::vector<WatchedFile>& files)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) return;  // no inotify instance left: a watch that sees nothing
    for (const WatchedFile& file : files) {
      const int wd = inotify_add_watch(fd_, file.posix_folder.c_str(), kChangeEvents);
      if (wd >= 0) watched_.push_back(Watched{wd, file.name});
    }
    if (watched_.empty()) StopWatching();
  }
  ~PosixFileWatch() override { StopWatching(); }

  WakeReason Wait(int bound_ms, WaitMessages /*messages*/) override {
    // Messages on Linux are the close requests, which end every wait.
    return WaitForInputOrClose(fd_, bound_ms, [this] { return TakeEvents(); });
  }

 private:
  struct Watched {
    int wd;
    std::string name;
  };

  // Reads every event queued; true when one may concern the file. Events for
  // other names of the folder cost this read and nothing more.
  bool TakeEvents() {
    bool changed = false;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return changed;
      if (got <= 0) {
        // The watch broke: one more look at the file, then bounded waits only.
        StopWatching();
        return true;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        if (Concerns(*event)) changed = true;
      }
    }
  }

  bool Concerns(const struct inotify_event& event) const {
    // Events were lost, or a watched folder went away: the file may have
    // changed meanwhile.
    if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) return true;
    if (event.len == 0) return false;  // the folder itself
    const std::string name = AnsiFromUtf8(event.name);
    for (const Watched& watched : watched_) {
      if (watched.wd == event.wd && EqualsIgnoreCase(watched.name, name)) return true;
    }
    return false;
  }

  void StopWatching() {
    if (fd_ < 0) return;
    for (const Watched& watched : watched_) inotify_rm_watch(fd_, watched.wd);
    Retire(fd_);
    fd_ = -1;
  }

  int fd_;
  std::vector<Watched> watched_;
};

}  // namespace

std::unique_ptr<FileWatch> WatchPosixFiles(const std::vector<WatchedFile>& files) {
  return std::make_unique<PosixFileWatch>(files);
}

}  // namespace zel
