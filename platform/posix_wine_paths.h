// Windows paths on Linux, mapped the way Wine maps them.
//
// Drives: drive X: is the folder (or link to one) named "x:" in
// "<prefix>/dosdevices". Z: is the file system root when it has no entry. A
// drive with no entry, or whose link leads nowhere, is missing: nothing on it
// exists and nothing can be written to it.
//
// Components: "\" and "/" both separate. "." is dropped and ".." climbs one
// folder (never above a drive's root), as Windows does before it touches the
// disk. A component that does not exist with the exact letter case matches an
// existing entry that differs only in case (compared in Windows-1252 with
// Windows' case folding); when several do, the one first in byte order wins.
// A component that matches nothing keeps the name as given, so a new file gets
// exactly that name.
//
// Names without a drive:
// - "\x" is on the drive of the current directory, from that drive's root
//   (as on Windows).
// - "E:STATUS" is taken as "E:\STATUS": a process here has no remembered
//   current directory per drive, and the cluster's names are all meant from a
//   drive's root.
// - "STATUS" and "sub\x" are relative to the current directory; ".." may
//   leave it.
// - UNC names ("\\server\share\x") have no place in a Wine prefix: missing.
//
// The other way, a POSIX path becomes a Windows path on the drive whose folder
// (symbolic links resolved) holds it most closely; when no drive holds it,
// "Z:" followed by the path. A drive's root is "C:\".
#ifndef ZEL_PLATFORM_POSIX_WINE_PATHS_H_
#define ZEL_PLATFORM_POSIX_WINE_PATHS_H_

#include <string>
#include <string_view>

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

  // The Windows path (Windows-1252) for a POSIX path (UTF-8), absolute or
  // relative to the current directory. Symbolic links are resolved; a part
  // that does not exist yet is kept as written.
  std::string ToWindows(std::string_view posix_path) const;

  // The folder of drive `letter` (any case) as a path that leads to it, not
  // resolved; "" when the drive is missing.
  std::string DriveFolder(char letter) const;

  const std::string& prefix() const { return prefix_; }

 private:
  // The drive letter (upper case) of the current directory.
  char CurrentDrive() const;

  std::string prefix_;
};

// True when the folder of `posix_path` holds another entry whose name differs
// from the path's last component only in letter case.
bool HasCaseVariant(const std::string& posix_path);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_WINE_PATHS_H_
