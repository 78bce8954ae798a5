// The Linux implementation of Platform.
//
// Paths are Windows paths mapped through a Wine prefix (posix_wine_paths.h);
// text crosses the edge in Windows-1252 <-> UTF-8 (posix_codepage.h).
//
// What stands in for the Windows desktop:
// - There is no window: CreateMainWindow and SetWindowCaption do nothing.
// - "Closing the window" is SIGTERM, SIGINT or SIGHUP. Once a close handler is
//   set, these signals only raise a flag; the handler runs in the next
//   PumpMessages, as a window message would. Until then the signals keep
//   their default effect, so a tool that never pumps can still be stopped;
//   and a signal the process inherited as ignored stays ignored.
// - SleepMs and the waits of a FileWatch end when a close request arrives,
//   or at once when one came before them (posix_close_signals.h), so a wait
//   reaches its next PumpMessages at once; any other signal does not shorten
//   them.
// - A FileWatch is inotify on the file's folder (posix_file_watch.h). The
//   instance of a watch that is gone stays open, empty, until the next one
//   goes or the process ends: closing it at once would hold the caller for
//   the kernel's release of its marks.
// - The message box writes its title and text to stderr and returns as if OK
//   were pressed.
// - StartProcess ignores the show-window code: a Linux program has no window
//   state to start in.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "platform/append_undo.h"
#include "platform/platform.h"
#include "platform/posix_close_signals.h"
#include "platform/posix_codepage.h"
#include "platform/posix_command_line.h"
#include "platform/posix_detached_process.h"
#include "platform/posix_file_watch.h"
#include "platform/posix_folder_names.h"
#include "platform/posix_wine_paths.h"

namespace zel {
namespace {

using Names = WinePaths::Names;

// Makes the system call `call` again as long as it fails with EINTR (a
// signal came before it did anything); returns its last result.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Writes all of `data`, going on after partial writes and interruptions.
bool WriteFully(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = RetryOnEintr([&] { return write(fd, data.data(), data.size()); });
    if (written < 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Appends all of `data`, noting where each piece landed: with O_APPEND each
// write() goes to the end of the file as it is at that moment, and leaves
// the file offset right after what it wrote. False when a write failed;
// `*pieces` then tells what of `data` is in the file, and where.
bool AppendFully(int fd, std::string_view data, std::vector<AppendPiece>* pieces) {
  while (!data.empty()) {
    ssize_t written = RetryOnEintr([&] { return write(fd, data.data(), data.size()); });
    if (written <= 0) return false;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    pieces->push_back({end < 0 ? -1 : end - written, static_cast<size_t>(written)});
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool WriteFullyAt(int fd, std::string_view data, off_t offset);

// Undoes what a failed append left (see append_undo.h).
AppendResult UndoPieces(int fd, const std::vector<AppendPiece>& pieces) {
  struct stat st;
  const int64_t size = fstat(fd, &st) == 0 ? st.st_size : -1;
  switch (PlanUndo(pieces, size)) {
    case UndoPlan::kNothing:
      return AppendResult::kFailed;
    case UndoPlan::kUnknown:
      return AppendResult::kCutShort;
    case UndoPlan::kCutBack:
      return ftruncate(fd, pieces.front().start) == 0 ? AppendResult::kFailed
                                                      : AppendResult::kCutShort;
    case UndoPlan::kBlankOut:
      break;
  }
  // Positioned writes need the descriptor without O_APPEND.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) return AppendResult::kCutShort;
  for (const AppendPiece& piece : pieces) {
    if (!WriteFullyAt(fd, BlankFor(piece.length), piece.start)) return AppendResult::kCutShort;
  }
  return AppendResult::kBlanked;
}

bool WriteFullyAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    ssize_t written = RetryOnEintr([&] { return pwrite(fd, data.data(), data.size(), offset); });
    if (written < 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
  return true;
}

// Reads straight into `contents`, sized from the file's length and one byte
// more, so that a file that keeps its length is read in one call, which
// returns less than asked: a regular file's read does so only at its end.
// One that grows meanwhile is read on to its new end, but never past
// kMaxReadBytes. Only regular files are read.
bool ReadFully(int fd, std::string* contents) {
  contents->clear();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxReadBytes) return false;
  size_t room = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  size_t have = 0;
  contents->resize(room);
  for (;;) {
    if (have > static_cast<size_t>(kMaxReadBytes)) {
      contents->clear();
      return false;
    }
    if (have == contents->size()) contents->resize(have + std::max(have, room));
    const size_t asked = contents->size() - have;
    ssize_t got = RetryOnEintr([&] { return read(fd, &(*contents)[have], asked); });
    if (got < 0) {
      contents->clear();
      return false;
    }
    have += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < asked) break;
  }
  contents->resize(have);
  return true;
}

void PauseMs(int milliseconds) {
  struct timespec pause;
  pause.tv_sec = milliseconds / 1000;
  pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  nanosleep(&pause, nullptr);
}

// Takes the lock that appenders of this file under Wine hold for their one
// write: the Windows build locks the byte at offset 2^62 exclusively around
// it (Wine's appending write is not atomic), and Wine keeps that lock as a
// POSIX record lock. Taking the same lock makes Linux and Wine appenders to
// one file wait for each other. The wait is bounded, and a close request ends
// it: a program that holds the lock for ever (hung, or stopped in a debugger)
// must not hang us. False when the append goes ahead without the lock. Where
// the file system cannot lock at all, there is nothing to wait for.
bool TakeAppendLock(int fd) {
  static_assert(sizeof(off_t) >= 8, "the lock lies beyond 32-bit offsets");
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(1) << 62;
  lock.l_len = 1;
  int waited_ms = 0;
  int pause_ms = 1;
  for (;;) {
    if (RetryOnEintr([&] { return fcntl(fd, F_SETLK, &lock); }) == 0) return true;
    if (errno != EACCES && errno != EAGAIN) return true;  // no locking here
    if (waited_ms >= kAppendLockWaitMs || CloseRequested()) return false;
    PauseMs(pause_ms);
    waited_ms += pause_ms;
    pause_ms = pause_ms * 2 > kAppendLockMaxPauseMs ? kAppendLockMaxPauseMs : pause_ms * 2;
  }
}

// Renames `from` to `to` unless `to` exists, in one step. Where the file
// system cannot rename that way, a hard link does the same. After kFailed,
// errno says why.
MoveResult RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return MoveResult::kMoved;
  }
  if (errno == EEXIST) return MoveResult::kExists;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveResult::kFailed;
  if (link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? MoveResult::kExists : MoveResult::kFailed;
  }
  unlink(from.c_str());
  return MoveResult::kMoved;
}

// The process's file-creation mask (reading it means setting it).
mode_t CurrentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Whether a file has the name at `posix_path` as Windows sees it: that name,
// or the same name in other letters (Linux can hold both; Windows one).
bool NameTaken(const std::string& posix_path) {
  struct stat st;
  return lstat(posix_path.c_str(), &st) == 0 || HasCaseVariant(posix_path);
}

// The folder that holds `posix_path`.
std::string FolderOf(const std::string& posix_path) {
  const size_t slash = posix_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : posix_path.substr(0, slash);
}

// Makes the names in the folder at `posix_folder` (a link just made, a
// rename) outlast a power cut.
bool SyncFolder(const std::string& posix_folder) {
  int fd = open(posix_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = RetryOnEintr([&] { return fsync(fd); }) == 0;
  close(fd);
  return synced;
}

bool IsRegularFile(const std::string& posix_path) {
  struct stat st;
  return stat(posix_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& name) {
  return name.size() >= 4 &&
         EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".exe");
}

// Copies `from` to a new file beside `to`, then renames it onto `to`, so that
// `to` is replaced whole or not at all.
bool CopyOnto(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  std::string temporary = to + ".moving-" + std::to_string(getpid());
  int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t got = RetryOnEintr([&] { return read(in, buffer, sizeof buffer); });
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!WriteFully(out, std::string_view(buffer, static_cast<size_t>(got)))) {
      ok = false;
      break;
    }
  }
  close(in);
  if (fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  if (ok && rename(temporary.c_str(), to.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

class PosixUpdateFile : public UpdateFile {
 public:
  explicit PosixUpdateFile(int fd) : fd_(fd) {}
  ~PosixUpdateFile() override { close(fd_); }

  bool Read(uint64_t offset, size_t n, std::string* out) override {
    out->resize(n);
    size_t filled = 0;
    while (filled < n) {
      ssize_t got = RetryOnEintr([&] {
        return pread(fd_, out->data() + filled, n - filled, static_cast<off_t>(offset + filled));
      });
      if (got < 0) {
        out->clear();
        return false;
      }
      if (got == 0) break;
      filled += static_cast<size_t>(got);
    }
    out->resize(filled);
    return true;
  }

  bool Write(uint64_t offset, std::string_view data) override {
    return WriteFullyAt(fd_, data, static_cast<off_t>(offset));
  }

 private:
  int fd_;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv, std::string wine_prefix) : paths_(std::move(wine_prefix)) {
    tzset();
    for (int i = 1; argv != nullptr && i < argc && argv[i] != nullptr; ++i) {
      bool whole = true;
      arguments_.push_back(AnsiFromUtf8(argv[i], &whole));
      arguments_whole_ = arguments_whole_ && whole;
      if (i > 1) command_text_ += ' ';
      command_text_ += arguments_.back();
    }
  }

  // ---- Files -------------------------------------------------------------
  // Every operation on an existing file first tries the path with each name
  // as given, which is what the mapping gives whenever that path exists; only
  // when that finds nothing are the names matched without regard to case.
  bool FileExists(const std::string& path) override {
    struct stat st;
    return StatPath(path, &st) && S_ISREG(st.st_mode);
  }

  bool IsAbsent(const std::string& path) override {
    // Each attempt ends the search when it finds something or cannot tell;
    // only "no such name" on every spelling is absence. A path with no place
    // on Linux (its drive missing) gets no attempt: nothing is there.
    std::string posix;
    return !paths_.WithPosixPath(path, &posix, [](const std::string& at, Names) {
      struct stat st;
      return stat(at.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
    });
  }

  bool Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (!StatPath(path, &st) || !S_ISREG(st.st_mode)) return false;
    info->size = st.st_size;
    info->modified_seconds = st.st_mtim.tv_sec;
    info->modified_nanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
    info->id.volume = static_cast<uint64_t>(st.st_dev);
    info->id.index = static_cast<uint64_t>(st.st_ino);
    info->id.epoch_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
  }

  std::string StoredPath(const std::string& path) override {
    return paths_.StoredWindowsPath(path);
  }

  std::string LinkTarget(const std::string& path) override {
    std::string posix;
    struct stat st;
    if (!paths_.ToPosix(path, &posix) || lstat(posix.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return path;
    }
    char* target = realpath(posix.c_str(), nullptr);
    if (target == nullptr) return path;  // a link to nothing: writing the link makes a file
    std::string windows = paths_.ToWindows(target);
    free(target);
    return windows;
  }

  bool ReadAll(const std::string& path, std::string* contents) override {
    // Non-blocking: a pipe opened for reading must not wait for a writer.
    int fd = OpenPath(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = ReadFully(fd, contents);
    close(fd);
    return ok;
  }

  AppendResult Append(const std::string& path, std::string_view data) override {
    // A reserved device name ("NUL", "COM1") has no place here (see
    // posix_wine_paths.h): refused as no file, as a pipe or a folder is.
    if (NamesReservedDevice(path)) return AppendResult::kNotAFile;
    // Non-blocking open: a pipe without a reader fails at once instead of
    // waiting for one; a folder fails with EISDIR.
    int fd = OpenPath(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      return errno == ENXIO || errno == EISDIR ? AppendResult::kNotAFile : AppendResult::kFailed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return AppendResult::kNotAFile;
    }
    if (data.empty()) {
      close(fd);
      return AppendResult::kWritten;
    }
    const bool locked = TakeAppendLock(fd);
    AppendResult result = locked ? AppendResult::kWritten : AppendResult::kWrittenUnlocked;
    std::vector<AppendPiece> pieces;
    if (!AppendFully(fd, data, &pieces)) result = UndoPieces(fd, pieces);
    close(fd);  // closing also gives up the lock
    return result;
  }

  std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) override {
    int fd = OpenPath(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixUpdateFile>(fd);
  }

  CreateResult CreateExclusive(const std::string& path) override {
    // The names as given first: mostly the folder exists with that spelling.
    // Only when a folder is not found that way are the names matched; a name
    // that matches nothing is created as given.
    std::string posix;
    int fd = -1;
    const bool tried = paths_.WithPosixPath(path, &posix, [&fd](const std::string& at, Names) {
      fd = open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd >= 0 || errno != ENOENT;
    });
    if (!tried) return CreateResult::kFailed;
    if (fd < 0) return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
    close(fd);
    // A file with the same name in other letters (there before, or created
    // by another process meanwhile) is to Linux another file, to Windows the
    // same one. Then neither may own it: ours goes, and the caller waits and
    // tries again as for any existing file.
    if (HasCaseVariant(posix)) {
      unlink(posix.c_str());
      return CreateResult::kExists;
    }
    return CreateResult::kCreated;
  }

  bool MoveReplacing(const std::string& from, const std::string& to) override {
    std::string posix_from, posix_to;
    if (!paths_.ToPosix(from, &posix_from) || !paths_.ToPosix(to, &posix_to)) return false;
    if (!IsRegularFile(posix_from)) return false;
    if (rename(posix_from.c_str(), posix_to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // Another file system: copy, then delete. When the source cannot be
    // deleted the move is reported as failed (the source is intact, the copy
    // stays at `to`), so the caller never takes both for one file.
    return CopyOnto(posix_from, posix_to) && unlink(posix_from.c_str()) == 0;
  }

  MoveResult MoveNoReplace(const std::string& from, const std::string& to) override {
    std::string posix_from, posix_to;
    if (!paths_.ToPosix(from, &posix_from) || !paths_.ToPosix(to, &posix_to)) {
      return MoveResult::kFailed;
    }
    if (!IsRegularFile(posix_from)) return MoveResult::kFailed;
    if (NameTaken(posix_to)) return MoveResult::kExists;
    MoveResult moved = RenameNoReplace(posix_from, posix_to);
    if (moved == MoveResult::kMoved) {
      // The file is where it belongs once its new name is on the disk; a
      // rename within one file system is one step of the journal, the old
      // name going with it.
      SyncFolder(FolderOf(posix_to));
      return moved;
    }
    if (moved != MoveResult::kFailed || errno != EXDEV) return moved;
    // Another file system: a whole copy placed as a new file, then the
    // source goes. When the source cannot be deleted the move is reported as
    // failed (the source is intact, the copy stays at `to`).
    std::string contents;
    if (!ReadAll(from, &contents)) return MoveResult::kFailed;
    moved = WriteNewFile(to, contents, from);
    if (moved == MoveResult::kMoved && unlink(posix_from.c_str()) != 0) return MoveResult::kFailed;
    return moved;
  }

  MoveResult WriteNewFile(const std::string& path, std::string_view data,
                          const std::string& like) override {
    std::string posix, posix_like;
    if (!paths_.ToPosix(path, &posix)) return MoveResult::kFailed;
    struct stat model;
    bool have_model = paths_.ToPosix(like, &posix_like) && stat(posix_like.c_str(), &model) == 0;
    // The new file is made without a name in the target's folder, so that a
    // process killed before it is in place leaves nothing behind, and gets
    // its name by a link, which never replaces a file. Where the file system
    // cannot make such files, a named one beside the target is renamed.
    const size_t slash = posix.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : posix.substr(0, slash);
    std::string temporary;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      temporary = posix + ".zel-new-" + std::to_string(getpid());
      fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return MoveResult::kFailed;
    }
    bool ok = WriteFully(fd, data);
    if (have_model) {
      // A databank written by root keeps its owner; others cannot give a
      // file away, and keep it as theirs.
      if (fchown(fd, model.st_uid, model.st_gid) != 0 && errno != EPERM) ok = false;
      if (fchmod(fd, model.st_mode & 07777) != 0) ok = false;
    } else if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
      ok = false;
    }
    // The contents reach the disk before the file gets its name: a power cut
    // must never leave the name on an empty or short file.
    if (ok && RetryOnEintr([&] { return fsync(fd); }) != 0) ok = false;
    MoveResult result = MoveResult::kFailed;
    if (!ok) {
      // Nothing placed.
    } else if (NameTaken(posix)) {
      result = MoveResult::kExists;
    } else if (temporary.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, posix.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        result = MoveResult::kMoved;
      } else if (errno == EEXIST) {
        result = MoveResult::kExists;
      }
    } else {
      result = RenameNoReplace(temporary, posix);
    }
    // Every write was taken whole before the file got its name; a local
    // file system reports nothing more at close.
    close(fd);
    if (!temporary.empty() && result != MoveResult::kMoved) unlink(temporary.c_str());
    // And the name reaches the disk before anyone relies on it (removes the
    // only other copy, say). Once the file is in place it stays there, even
    // should the folder refuse to be synced.
    if (result == MoveResult::kMoved) SyncFolder(folder);
    return result;
  }

  bool Sync(const std::string& path) override {
    std::string posix;
    return paths_.WithPosixPath(path, &posix, [](const std::string& at, Names names) {
      if (names == Names::kUnmatched) return false;
      int fd = open(at.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return false;
      const bool synced = RetryOnEintr([&] { return fsync(fd); }) == 0;
      close(fd);
      return synced;
    });
  }

  bool OwnedByWriterOf(const std::string& path, const std::string& databank) override {
    struct stat st;
    if (!StatPath(path, &st)) return false;
    if (st.st_uid == geteuid() || st.st_uid == 0) return true;
    // The databank's owner, or when it is missing the owner of its folder.
    struct stat owner;
    std::string posix;
    if (StatPath(databank, &owner)) return st.st_uid == owner.st_uid;
    return paths_.ToPosix(databank, &posix) && stat(FolderOf(posix).c_str(), &owner) == 0 &&
           st.st_uid == owner.st_uid;
  }

  bool RemoveFile(const std::string& path) override {
    std::string posix;
    return paths_.WithPosixPath(path, &posix, [](const std::string& at, Names names) {
      return names != Names::kUnmatched && unlink(at.c_str()) == 0;
    });
  }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    std::vector<std::string> names;
    std::string posix;
    // Read as a folder, as Windows reads "<folder>\*": its last name keeps
    // its spaces, and a folder named like a device is still a folder.
    if (folder.empty() || !paths_.ToPosix(folder + "\\", &posix)) return names;
    FolderNames dir(posix);
    while (const char* name = dir.Next()) {
      struct stat st;
      std::string entry_path = posix + "/" + name;
      if (stat(entry_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        names.push_back(AnsiFromUtf8(name));
      }
    }
    return names;
  }

  std::unique_ptr<FileWatch> WatchFile(const std::string& path) override {
    // The file's own folder, and where the name is a link, the folder of the
    // file it leads to, which is the one written.
    std::vector<WatchedFile> files;
    AddWatchedFile(path, &files);
    const std::string target = LinkTarget(path);
    if (target != path) AddWatchedFile(target, &files);
    return WatchPosixFiles(files);
  }

  // ---- Process -----------------------------------------------------------
  std::string CommandText() override { return command_text_; }
  std::vector<std::string> Arguments() override { return arguments_; }
  bool ArgumentsAreWhole() override { return arguments_whole_; }

  std::string ProgramPath() override {
    if (!program_path_known_) {
      std::string target(4096, '\0');
      ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
      if (length > 0 && static_cast<size_t>(length) < target.size()) {
        target.resize(static_cast<size_t>(length));
        // The kernel gives the program's path with every link resolved.
        program_path_ = paths_.ToWindowsResolved(target);
      }
      program_path_known_ = true;
    }
    return program_path_;
  }

  std::string GetEnv(const std::string& name) override {
    const char* value = getenv(Utf8FromAnsi(name).c_str());
    if (value == nullptr) return "";
    std::string_view text = value;
    // An absolute POSIX path is reported as a Windows path. A value with ':'
    // is a list ("/usr/bin:/bin") or no path Windows could name: kept as text.
    if (!text.empty() && text[0] == '/' && text.find(':') == std::string_view::npos) {
      return paths_.ToWindows(text);
    }
    return AnsiFromUtf8(text);
  }

  bool StartProcess(const std::string& command_line, int /*show_window*/) override {
    for (const ProgramCandidate& candidate : ProgramCandidates(command_line)) {
      std::string program = FindProgram(candidate.program);
      if (program.empty()) continue;
      std::vector<std::string> argv{program};
      for (const std::string& argument : SplitArguments(candidate.arguments)) {
        argv.push_back(Utf8FromAnsi(argument));
      }
      return StartDetached(program, argv);
    }
    return false;
  }

  void EndProcess(int exit_code) override {
    fflush(nullptr);
    _exit(exit_code);
  }

  void WriteStdout(std::string_view text) override {
    WriteFully(STDOUT_FILENO, Utf8FromAnsi(text));
  }
  void WriteStderr(std::string_view text) override {
    WriteFully(STDERR_FILENO, Utf8FromAnsi(text));
  }

  // ---- Clock -------------------------------------------------------------
  LocalTime Now() override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm civil = {};
    localtime_r(&now.tv_sec, &civil);
    LocalTime t;
    t.year = civil.tm_year + 1900;
    t.month = civil.tm_mon + 1;
    t.day = civil.tm_mday;
    t.hour = civil.tm_hour;
    t.minute = civil.tm_min;
    t.second = civil.tm_sec > 59 ? 59 : civil.tm_sec;  // a leap second stays in its minute
    t.nanosecond = static_cast<int>(now.tv_nsec);
    return t;
  }

  void SleepMs(int milliseconds) override {
    if (milliseconds <= 0) return;
    WaitForInputOrClose(-1, milliseconds, [] { return false; });
  }

  // ---- User interface ----------------------------------------------------
  void CreateMainWindow(const std::string& /*caption*/) override {}
  void SetWindowCaption(const std::string& /*caption*/) override {}

  void SetCloseHandler(std::function<void()> handler) override {
    close_handler_ = std::move(handler);
    if (close_handler_ && !signals_installed_) {
      CatchCloseSignals();
      signals_installed_ = true;
    }
  }

  void PumpMessages() override {
    if (!close_handler_ || !TakeCloseRequest()) return;
    close_handler_();
  }

  void ShowWarning(const std::string& text, const std::string& title) override {
    WriteFully(STDERR_FILENO, Utf8FromAnsi(title + ": " + text + "\n"));
  }

 private:
  // stat() of what `path` names.
  bool StatPath(const std::string& path, struct stat* st) {
    std::string posix;
    return paths_.WithPosixPath(path, &posix, [st](const std::string& at, Names names) {
      return names != Names::kUnmatched && stat(at.c_str(), st) == 0;
    });
  }

  // Opens what `path` names; -1 on failure. With O_CREAT a file is created
  // only when no name of any letter case matches: the first try never creates.
  int OpenPath(const std::string& path, int flags) {
    std::string posix;
    int fd = -1;
    paths_.WithPosixPath(path, &posix, [&fd, flags](const std::string& at, Names names) {
      if (names == Names::kAsGiven) {
        fd = open(at.c_str(), flags & ~O_CREAT);
      } else if (names == Names::kMatched || (flags & O_CREAT) != 0) {
        fd = open(at.c_str(), flags, 0666);
      }
      return fd >= 0;
    });
    return fd;
  }

  // Adds the file at `windows_path` to `files`, by the POSIX path of its
  // folder and its name; nothing when the folder does not exist.
  void AddWatchedFile(const std::string& windows_path, std::vector<WatchedFile>* files) {
    std::string folder = DirectoryPart(windows_path);
    const std::string name = LastComponent(windows_path);
    if (folder.empty() || name.empty()) return;
    if (folder.back() == ':') folder += '\\';  // a file at the root of a drive
    std::string posix;
    const bool found = paths_.WithPosixPath(folder, &posix, [](const std::string& at, Names names) {
      struct stat st;
      return names != Names::kUnmatched && stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    });
    if (found) files->push_back(WatchedFile{posix, name});
  }

  // The POSIX path of the program file named by `windows_path`; "" when
  // there is none. A name ending in ".exe" is also tried without it, so a
  // Linux build registered under its Windows name is found.
  std::string FindProgram(const std::string& windows_path) {
    std::string posix;
    if (paths_.ToPosix(windows_path, &posix) && IsRegularFile(posix)) return posix;
    if (!EndsWithExe(windows_path)) return "";
    std::string bare = windows_path.substr(0, windows_path.size() - 4);
    if (paths_.ToPosix(bare, &posix) && IsRegularFile(posix)) return posix;
    return "";
  }

  WinePaths paths_;
  std::string command_text_;
  std::vector<std::string> arguments_;
  bool arguments_whole_ = true;
  std::string program_path_;
  bool program_path_known_ = false;
  std::function<void()> close_handler_;
  bool signals_installed_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateNativePlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv, WinePaths::PrefixFromEnvironment());
}

std::unique_ptr<Platform> CreateNativePlatformOnPrefix(const std::string& wine_prefix) {
  return std::make_unique<PosixPlatform>(0, nullptr, wine_prefix);
}

}  // namespace zel
