// The operating-system services that the relay uses, behind one interface.
//
// Every subsystem talks to the machine only through `Platform`: files,
// environment, the program's own location, process start, the clock, the
// message pump and the message box, and watches on files' changes. One
// implementation per operating system is picked by the build
// (platform_posix.cc, platform_win32.cc); tests wrap the native one in
// `TestPlatform` (test_platform.h) to fake the clock, the environment,
// process starts, message boxes and file changes, and to make file
// operations, process starts, environment look-ups and warnings fail (the
// clock, the arguments, the console and the window cannot).
//
// Conventions shared by every implementation:
// - Text is 8-bit, in the ANSI code page (Windows-1252 on Linux): one byte per
//   character, exactly as it stands in the cluster's files. Implementations
//   convert at the edge (UTF-8 arguments and environment on Linux, wide
//   strings on Windows).
// - Paths are Windows paths ("C:\FileLoc", "\DSP.Root.FileLoc.TMP"), read as
//   Windows reads them (trailing dots and spaces of the last name dropped;
//   common/paths.h). The Linux implementation maps drive letters through a
//   Wine prefix and matches path components without regard to letter case,
//   as Windows does.
// - A path whose file name is a reserved device name ("NUL", "COM1",
//   "C:\Cluster\LPT1.log"; NamesReservedDevice) is no file: every file
//   operation on it fails at once, Append with kNotAFile, and nothing is
//   made, opened or removed.
// - Nothing stays open between calls: every file operation opens, acts and
//   closes, except the handle returned by OpenForUpdate and the watch returned
//   by WatchFile, which close when they are destroyed.
// - Failures are reported by return value, never by exception.
#ifndef ZEL_PLATFORM_PLATFORM_H_
#define ZEL_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"  // LocalTime

namespace zel {

// Which file a name leads to: the volume, the file's number on it, and a
// time that tells apart two files that got the same number one after the
// other (file systems reuse numbers at once): the last status change on
// Linux (which also moves when the file is renamed or written), the creation
// time on Windows. Two looks that see the same name with different
// identities saw two files, or a file that was changed in between.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t epoch_ns = 0;
  bool operator==(const FileId& other) const {
    return volume == other.volume && index == other.index && epoch_ns == other.epoch_ns;
  }
  bool operator!=(const FileId& other) const { return !(*this == other); }
};

// What the file system says about one file.
struct FileInfo {
  int64_t size = 0;                  // length in bytes
  int64_t modified_seconds = 0;      // last-modified time, whole seconds since 1970 (UTC)
  int32_t modified_nanoseconds = 0;  // and the part of that second, as finely as the disk keeps it
  FileId id;
};

// Outcome of an append.
enum class AppendResult {
  kWritten,          // all of the data now ends the file
  kWrittenUnlocked,  // all written, but without the appenders' lock (its wait was cut short)
  kFailed,           // nothing written: the file holds what it held (a short write was cut back)
  kBlanked,          // stopped partway, and another program appended after it: the part written
                     // is overwritten in place by spaces and a line end; its bytes stay
  kNotAFile,         // the path names a folder, a pipe or a device: left alone
  kCutShort,         // the write stopped partway and could not be undone: part of the data is there
};

// How long an append waits for the lock that appenders hold before it writes
// without it, and the longest pause between two tries.
inline constexpr int kAppendLockWaitMs = 3000;
inline constexpr int kAppendLockMaxPauseMs = 50;

// The largest file a whole-file read takes in: a databank or interface file
// is a few kilobytes, and a name that leads to something endless must not
// fill the memory.
inline constexpr int64_t kMaxReadBytes = int64_t{256} << 20;

inline bool Written(AppendResult result) {
  return result == AppendResult::kWritten || result == AppendResult::kWrittenUnlocked;
}

// Outcome of moving a file onto a name that must not be taken.
enum class MoveResult {
  kMoved,   // the file now has the new name
  kExists,  // a file of the new name exists: nothing changed
  kFailed,  // nothing changed, for another reason
};

// Outcome of an exclusive create.
enum class CreateResult {
  kCreated,  // the file did not exist and now does; the caller owns it
  kExists,   // a file of that name already exists (any letter case)
  kFailed,   // could not be created for another reason (folder missing, access)
};

// A file opened for reading and writing single bytes at given offsets.
// Offsets count from 0. The file is closed when the object is destroyed.
class UpdateFile {
 public:
  virtual ~UpdateFile() = default;
  // Reads up to `n` bytes at `offset` into `out`; fewer at the end of the file.
  virtual bool Read(uint64_t offset, size_t n, std::string* out) = 0;
  virtual bool Write(uint64_t offset, std::string_view data) = 0;
};

// Whether messages end a wait, so that the caller can process them.
enum class WaitMessages {
  kWake,    // a message that arrives ends the wait
  kIgnore,  // messages wait until the caller processes them
};

// What ended a wait on a FileWatch.
enum class WakeReason {
  kChanged,         // the file was changed
  kMessages,        // messages arrived (only for WaitMessages::kWake)
  kBound,           // the time given is up
  kCloseRequested,  // a close request came, during the wait or before it
};

// Tells when a file is changed, by any process: written in place, appended
// to, or a file of its name created, renamed or linked into place (as a
// databank rewrite does). The watch is set on the file's folder; changes to
// the other files there do not wake it. A change made while nobody waits is
// kept: the next wait ends at once, one wake for all such changes. Where the
// folder cannot be watched (it does not exist, the system has no watch left)
// the watch reports no change at all, and a file system that is not told of
// every change (a network drive) can leave a change unreported: a caller that
// must see every change looks at the file again when a bounded wait ends.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Waits until the file changes, `bound_ms` milliseconds have passed, a
  // close request comes (as for SleepMs), or, with WaitMessages::kWake,
  // messages arrive for the caller to process.
  virtual WakeReason Wait(int bound_ms, WaitMessages messages) = 0;
};

// Each method's comment ends with who needs it: the store (databank/), the
// databank listing (databank/bank_listing.h, for zel-bank and the relay), the
// interface files (interface/), the registry (status/), the relay (shell/) or
// zel-bank (tools/).
class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Files -------------------------------------------------------------
  // True when a file (not a folder) exists at `path`.
  // The store: a rewrite tells a file it may not write from one that is not
  // there.
  virtual bool FileExists(const std::string& path) = 0;
  // True when nothing is at `path` and the file system says so: no such
  // name, or a folder on the way missing (or the drive). False when
  // something is there (a file, a folder, anything), or when it cannot tell
  // (a folder on the way that may not be looked into). So a reader that
  // could not read a file tells "not there" from "cannot be read".
  // The databank listing: zel-bank and the relay tell a missing databank from
  // one they cannot read.
  virtual bool IsAbsent(const std::string& path) = 0;
  // Length, last-modified time and identity; false when no file (a folder,
  // a pipe or a device is no file) is there.
  // The store (its caches' and readers' looks for a change, the swap lock's
  // age, owner marks, recovery), the registry (the STATUS databank's size)
  // and zel-bank (the swap files' sizes and ages).
  virtual bool Stat(const std::string& path, FileInfo* info) = 0;
  // The path in one spelling for every way of writing it: "/" read as "\",
  // "." and ".." and doubled separators resolved, the drive letter in upper
  // case, and each folder and file name that exists with the letter case it
  // has on disk (names that do not exist as given). "" when the path cannot
  // name a file at all.
  // The store: a databank's swap file is named from this path, so that every
  // spelling of the databank's name takes the same lock.
  virtual std::string StoredPath(const std::string& path) = 0;
  // The path of the file that `path` leads to through symbolic links; `path`
  // itself when it is no link.
  // The store: a rewrite of a databank that is a link writes where the link
  // leads, and the link stays.
  virtual std::string LinkTarget(const std::string& path) = 0;
  // Reads the whole file into `contents`. False at once for what is no
  // regular file (a folder, a pipe, a device) and for a file larger than
  // kMaxReadBytes; never blocks.
  // The store (databanks, swap files, owner marks), the databank listing and
  // zel-bank (owner marks).
  virtual bool ReadAll(const std::string& path, std::string* contents) = 0;
  // Opens for appending (creating the file when missing), writes `data` with
  // one write, closes. Our appenders in other processes never split it: the
  // write waits (a few seconds at most) for the lock that they hold; other
  // programs append without it. A write that stops partway is undone without
  // touching anyone else's bytes: cut back off when nothing was appended
  // after it, else blanked out in place (kBlanked). Never blocks on a pipe or
  // device. The data is not synced: a power cut may lose it.
  // The store (appended entries, a swap file merged back, the I/O log, owner
  // marks) and the interface files (the entry in ZELC's PO input).
  virtual AppendResult Append(const std::string& path, std::string_view data) = 0;
  // Opens an existing file for reading and writing bytes in place; nullptr on
  // failure or when it is no file.
  // The store: a value inscribed in place, and whether a file may be written
  // before a rewrite.
  virtual std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) = 0;
  // Creates an empty file only if no file of that name exists (atomically).
  // The store: taking a swap file, the write lock.
  virtual CreateResult CreateExclusive(const std::string& path) = 0;
  // Moves `from` onto `to`, replacing an existing `to`. Works across file
  // systems (copy, then delete). Not synced.
  // The store: a rewrite moves the databank into its swap file.
  virtual bool MoveReplacing(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to` in one step unless a file of that name exists.
  // The new name is synced to the disk (the folder of `to`) before it
  // returns kMoved, so that it outlasts a power cut.
  // The store: a swap file moved back as its databank, or set aside.
  virtual MoveResult MoveNoReplace(const std::string& from, const std::string& to) = 0;
  // Writes `data` into a new file beside `path` and renames that onto `path`
  // in one step unless a file exists there; other programs see the old state
  // or the whole new file, never a part. The data is synced to the disk
  // before the file takes its name, and the name (the folder) before it
  // returns kMoved: after a power cut the file is whole or absent, never
  // empty or short. The new file gets the permissions (and, where the
  // process may, the owner) of the file `like`. kExists and kFailed leave
  // nothing behind.
  // The store: a rewrite's new databank takes its name.
  virtual MoveResult WriteNewFile(const std::string& path, std::string_view data,
                                  const std::string& like) = 0;
  // Makes what has been written to the file at `path` (or, for a folder, the
  // names it holds) outlast a power cut.
  // The store: a swap file merged back into its databank.
  virtual bool Sync(const std::string& path) = 0;
  // Whether the file at `path` was made by someone who may write the
  // databank `databank`: it is owned by the user running this program, by
  // the system's administrators, or by the owner of `databank` (of the
  // folder that holds it, when it is missing). False when it cannot be told.
  // A file in a folder that others can write to may have been planted there.
  // The store: a planted swap file or owner mark is never read or put back.
  virtual bool OwnedByWriterOf(const std::string& path, const std::string& databank) = 0;
  // The store: swap files and owner marks released, stale ones cleared.
  virtual bool RemoveFile(const std::string& path) = 0;
  // The names of the files (not folders) in `folder`, as stored on disk, in
  // no particular order; empty when the folder cannot be read.
  // The store (the owner marks beside a swap file) and zel-bank (the swap
  // files in the temporary folder).
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // Starts watching the file at `path` for changes (see FileWatch); the
  // watch ends when the object is destroyed. Never null: a watch that cannot
  // be set reports no change.
  // The registry: a wait for ZELC or Mendra looks whenever the STATUS
  // databank changes.
  virtual std::unique_ptr<FileWatch> WatchFile(const std::string& path) = 0;

  // ---- Process -----------------------------------------------------------
  // The argument text of the command line: what follows the program's own
  // path, not unquoted or decoded.
  // The relay: its command text.
  virtual std::string CommandText() = 0;
  // The program's arguments one by one (argv[1] on), as the operating system
  // splits them, for command-line tools.
  // zel-bank.
  virtual std::vector<std::string> Arguments() = 0;
  // Whether the command text and the arguments came through whole: false
  // when they held a character that the ANSI code page cannot represent (or
  // bytes that are no text), which the two calls above give as '?'.
  // The relay and zel-bank, which refuse such a text.
  virtual bool ArgumentsAreWhole() = 0;
  // Full path of the program file ("C:\Cluster\Kesta.exe"); "" when unknown.
  // The store's set-up (its RunPath, the I/O log's folder), the interface
  // files (names without a drive) and the registry (the registered path).
  virtual std::string ProgramPath() = 0;
  // Value of an environment variable; "" when it is not set. A POSIX path
  // ("/tmp") is reported as a Windows path ("Z:\tmp").
  // The store's set-up: "ZEL", "TEMP" and "TMP" name the temporary folder
  // when "C:\FileLoc" names none.
  virtual std::string GetEnv(const std::string& name) = 0;
  // Starts a program from a Windows command line with a show-window code
  // (4: normal, not activated; 6: minimised, not activated). Does not wait.
  // The registry: ZELC and Mendra.
  virtual bool StartProcess(const std::string& command_line, int show_window) = 0;
  // Ends the process at once with the given exit status.
  // The relay.
  virtual void EndProcess(int exit_code) = 0;
  // Console output of command-line tools and diagnostics for the person who
  // runs the program: standard output and standard error, converted from the
  // ANSI code page to what the console expects (UTF-8 on Linux). Where there
  // is no console (a Windows GUI program), the text goes nowhere.
  // zel-bank (both) and the relay (standard error).
  virtual void WriteStdout(std::string_view text) = 0;
  virtual void WriteStderr(std::string_view text) = 0;

  // ---- Clock -------------------------------------------------------------
  // The store (the lock's time-out, the I/O log's stamps), the interface
  // files (entry headers), the registry (login time, one-second passes) and
  // zel-bank (the swap files' ages).
  virtual LocalTime Now() = 0;
  // Pauses the calling thread; waits poll with short sleeps, never spin. A
  // close request (see SetCloseHandler) ends the sleep at once, also one that
  // came before the sleep began, after the last PumpMessages. Each request
  // cuts one sleep or FileWatch wait short: a loop that leaves it to a later
  // PumpMessages goes on pausing.
  // The store (the wait for the lock, a reader's scan made again), the
  // databank listing and the registry.
  virtual void SleepMs(int milliseconds) = 0;

  // ---- User interface ----------------------------------------------------
  // Creates the program's (never shown) window with `caption`. A platform
  // without windows, or a desktop where none can be made, goes on without.
  // The relay (both).
  virtual void CreateMainWindow(const std::string& caption) = 0;
  virtual void SetWindowCaption(const std::string& caption) = 0;
  // Called when the window is closed or the session ends (on Linux: SIGTERM,
  // SIGINT, SIGHUP). The handler runs only inside PumpMessages.
  // The relay and zel-bank.
  virtual void SetCloseHandler(std::function<void()> handler) = 0;
  // Processes all pending messages without waiting for new ones.
  // The relay, the registry's waits and zel-bank.
  virtual void PumpMessages() = 0;
  // Modal message box with an OK button and the warning icon.
  // The registry: the STATUS databank is oversized.
  virtual void ShowWarning(const std::string& text, const std::string& title) = 0;
};

// The native platform of this build. `argc`/`argv` are main's (used where the
// operating system has no command-line text of its own).
std::unique_ptr<Platform> CreateNativePlatform(int argc, char** argv);

// The native platform on the drives of the Wine prefix `wine_prefix` on Linux,
// whatever WINEPREFIX says: for the tests only, each of which makes its own
// drive C. On Windows the drives are the process's own, and `wine_prefix` is
// not used.
std::unique_ptr<Platform> CreateNativePlatformOnPrefix(const std::string& wine_prefix);

}  // namespace zel

#endif  // ZEL_PLATFORM_PLATFORM_H_
