// Windows paths on Linux, mapped the way Wine maps them.
//
// Drives: drive X: is the folder (or link to one) named "x:" in
// "<prefix>/dosdevices". Z: is the file system root when it has no entry. A
// drive with no entry, or whose link leads nowhere, is missing: nothing on it
// exists and nothing can be written to it.
//
// Components are read as Windows reads them before it touches the disk
// (SplitWindowsNames, common/paths.h): "\" and "/" both separate, "." is
// dropped and ".." climbs one folder (never above a drive's root), a name
// before a separator loses one trailing dot, and the last name every trailing
// dot and space, so "C:\Cluster\STATUS." and "C:\Cluster\STATUS " are
// "C:\Cluster\STATUS" as under Wine. A path that ends with a separator names
// a folder: its POSIX path keeps a "/" at the end, so no file is found or made
// there. A component that does not exist with the exact letter case matches an
// existing entry that differs only in case (compared in Windows-1252 with
// Windows' case folding); when several do, the one first in byte order wins.
// A component that matches nothing keeps the name as given, so a new file gets
// exactly that name.
//
// A path whose file name is a reserved device name ("C:\Cluster\NUL",
// "COM1", "LPT1.log"; NamesReservedDevice) reaches a device under Wine, in
// every folder: it has no place on Linux, and nothing is found or made.
//
// Names without a drive root:
// - "\x" is on the drive of the current directory, from that drive's root
//   (as on Windows).
// - "E:STATUS" is relative to the current directory when that is on drive E:,
//   else it starts from E:'s root, as Wine resolves it for a process without a
//   remembered folder per drive (none here has one).
// - "STATUS" and "sub\x" are relative to the current directory; ".." may
//   leave it, but not climb above its drive's root.
// - UNC names ("\\server\share\x") have no place in a Wine prefix: missing.
//
// The other way, a POSIX path becomes a Windows path on the drive whose folder
// (symbolic links resolved) holds it most closely; when no drive holds it,
// "Z:" followed by the path. A drive's root is "C:\".
//
// Cost: a `WinePaths` looks at each drive's entry once and remembers it (and
// where it leads) for its life, since Wine's drive links do not change while a
// program runs; a program makes one. The mapped paths still go through the
// link, so a link pointed elsewhere is followed. Names are never remembered: a
// path is looked at whole first, and only when it does not exist as given are
// folders read to match its names, so a file another process has just
// created, in any letter case, is always found. Not for use from several
// threads at once.
#ifndef ZEL_PLATFORM_POSIX_WINE_PATHS_H_
#define ZEL_PLATFORM_POSIX_WINE_PATHS_H_

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel {

class WinePaths {
 public:
  // `prefix` is the Wine prefix folder (holding "dosdevices").
  explicit WinePaths(std::string prefix);

  // The prefix from the environment: $WINEPREFIX, else "$HOME/.wine".
  static std::string PrefixFromEnvironment();

  // The POSIX path for a Windows path (Windows-1252). False when the path's
  // drive is missing or the name has no place on Linux.
  bool ToPosix(std::string_view windows_path, std::string* posix_path) const;

  // How the names of the path given to an attempt (see WithPosixPath) were
  // found.
  enum class Names {
    kAsGiven,    // every name as given; nothing looked at beyond the drive
    kMatched,    // each name matched an entry on disk, without regard to case
    kUnmatched,  // some name matched no entry: nothing is there (a new file may be)
  };

  // Runs `attempt(posix_path, names)` (returning bool) on the POSIX path of
  // `windows_path` with every name as given, which is what ToPosix gives
  // whenever that path exists, so that an existing path costs no folder
  // reads. When `attempt` returns false (it found nothing there), the names
  // are matched without regard to case as ToPosix does, without looking at
  // the path as given again, and `attempt` runs once more on the result; it
  // decides from `names` what it may do there. Returns what the last attempt
  // returned; false without an attempt when the path has no place on Linux.
  // `*posix_path` is the path of the last attempt.
  template <typename Attempt>
  bool WithPosixPath(std::string_view windows_path, std::string* posix_path,
                     Attempt&& attempt) const {
    if (!ToPosixAsGiven(windows_path, posix_path)) return false;
    if (attempt(std::as_const(*posix_path), Names::kAsGiven)) return true;
    bool all_found = false;
    if (!Map(windows_path, true, posix_path, &all_found)) return false;
    return attempt(std::as_const(*posix_path), all_found ? Names::kMatched : Names::kUnmatched);
  }

  // The Windows path (Windows-1252) for a POSIX path (UTF-8), absolute or
  // relative to the current directory. Symbolic links are resolved; a part
  // that does not exist yet is kept as written. A name that Windows cannot
  // open as such ("x.", "x ", "con") is kept too, though the path then does
  // not lead back to that file (nor does it under Wine).
  std::string ToWindows(std::string_view posix_path) const;
  // ToWindows for a path known to be absolute with every link resolved
  // already (what /proc/self/exe gives): it is not resolved again.
  std::string ToWindowsResolved(std::string_view real_path) const;

  // The Windows path in its one spelling (see Platform::StoredPath): the
  // drive letter in upper case, the names normalised as Windows reads them
  // (so "C:\Cluster\STATUS." is spelled "C:\Cluster\STATUS"), a trailing
  // separator dropped, and each name that exists as stored on disk. "" where
  // ToPosix is false.
  std::string StoredWindowsPath(std::string_view windows_path) const;

  // The folder of drive `letter` (any case) as a path that leads to it, not
  // resolved; "" when the drive is missing.
  std::string DriveFolder(char letter) const;

 private:
  // What is known of one drive letter.
  struct Drive {
    bool looked_up = false;
    std::string folder;  // DriveFolder's answer
    bool resolved = false;
    std::string real_folder;  // `folder` with its links resolved; "" when missing
  };

  // DriveFolder without remembering.
  std::string LookUpDrive(char lower) const;
  // Looks up every letter at once (ToWindows needs them all).
  void LookUpAllDrives() const;
  const std::string& RealDriveFolder(char lower) const;
  // The drive letter (upper case) of the current directory.
  char CurrentDrive() const;
  // A Windows path taken apart: the folder it starts from and its names.
  struct SplitPath {
    std::string base;                // POSIX folder the names start from
    std::vector<std::string> parts;  // names (Windows-1252), normalised
    bool folder = false;             // ends with a separator: names a folder
    bool relative = false;           // `base` is the current directory
  };
  // Takes a Windows path apart; false when it has no place on Linux.
  bool Split(std::string_view windows_path, SplitPath* split) const;

  // The POSIX path with every name as given, without looking at the disk
  // beyond the drive. False where ToPosix is false.
  bool ToPosixAsGiven(std::string_view windows_path, std::string* posix_path) const;

  // ToPosix; `missing_as_given` skips the look at the path as given (the
  // caller has just found nothing there). `*all_found` is false when some
  // name matched no entry.
  bool Map(std::string_view windows_path, bool missing_as_given, std::string* posix_path,
           bool* all_found) const;

  std::string prefix_;
  mutable std::array<Drive, 26> drives_;
  mutable bool all_drives_looked_up_ = false;

  // The last paths on a drive that ToPosixAsGiven mapped, and what it gave:
  // the mapping of such a path depends only on the drives, which are looked
  // up once, and a run names the same few files again and again.
  struct Mapped {
    std::string windows;
    std::string posix;
    std::string stored;  // for a path on a drive: its one spelling, were it to exist as given
  };
  // The mapping of a Windows path with every name as given; false when it
  // has no place on Linux.
  bool MapAsGiven(std::string_view windows_path, Mapped* mapped) const;
  mutable std::array<Mapped, 16> as_given_;
  mutable size_t next_as_given_ = 0;
  // The remembered mapping of a path that starts from a drive's root, made
  // when missing; nullptr for other paths and for one with no place on
  // Linux. Valid until the next call.
  const Mapped* MappedOnDrive(std::string_view windows_path) const;
};

// True when the folder of `posix_path` holds another entry whose name differs
// from the path's last component only in letter case.
bool HasCaseVariant(const std::string& posix_path);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_WINE_PATHS_H_
