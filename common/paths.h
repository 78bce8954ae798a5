// Windows paths as text: their pieces, the names Windows reads in them, and
// the names that reach a device instead of a file.
//
// Windows normalises a path before it looks at the disk (GetFullPathName;
// Wine does the same):
// - "\" and "/" both separate, and a run of separators is one;
// - "." is dropped and ".." removes the name before it (never above the
//   start);
// - a name followed by a separator loses one trailing "." ("Sub.\x" is
//   "Sub\x"; "..." before a separator leaves "..", which no file can have);
// - the last name loses every trailing "." and " " ("STATUS. ." is
//   "STATUS"); when nothing is left of it ("..."), the path names the folder
//   above. Names before it keep their spaces ("Clu ster \x").
// - a path that ends with a separator names a folder, never a file.
//
// A path whose last name (as written, or as normalised) is a reserved device
// name reaches that device in every folder: CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9 (and COM and LPT with the digits "¹", "²", "³"),
// CONIN$ and CONOUT$, in any letter case, with or without an extension, with
// trailing dots or spaces ("nul.txt", "AUX .txt", "Com1.", "CON:"). So does
// every path in the device namespace "\\.\".
#ifndef ZEL_COMMON_PATHS_H_
#define ZEL_COMMON_PATHS_H_

#include <string>
#include <string_view>
#include <vector>

namespace zel {

// "\" and "/" both separate the names of a Windows path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Whether a path begins with a drive ("C:"), and with a drive and its root
// ("C:\", "C:/"): a full name.
inline bool OnDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]);
}
inline bool FromDriveRoot(std::string_view path) {
  return OnDrive(path) && path.size() >= 3 && IsPathSeparator(path[2]);
}

// Text before the last "\" ("C:\Cluster" for "C:\Cluster\Kesta.exe"); "" when
// there is none.
std::string DirectoryPart(std::string_view path);
// Text after the last "\" (the whole text when there is none).
std::string LastComponent(std::string_view path);

// The names of the part of a Windows path after its drive and root
// ("Cluster\STATUS." of "C:\Cluster\STATUS."), normalised as above.
struct WindowsNames {
  std::vector<std::string> names;
  int climbs_above = 0;  // ".." that found no name left to remove
  bool folder = false;   // the path ends with a separator: it names a folder
  bool valid = true;     // false when a name is left that no file can have ("..")
};
WindowsNames SplitWindowsNames(std::string_view text);

// Whether one file name, such as "nul.txt", is a reserved device name.
bool IsReservedDeviceName(std::string_view name);

// Whether a Windows path ("C:\Cluster\COM1", "C:LPT1.log", "con") reaches a
// device rather than a file.
bool NamesReservedDevice(std::string_view path);

}  // namespace zel

#endif  // ZEL_COMMON_PATHS_H_
