// The names of a databank's swap files: the write lock between programs.
//
// A swap file is TempDir & "\DSP." & folder part & "." & file part & ".TMP".
// Every program of the cluster builds it from the databank's name as it was
// given: the folder part is the name of the folder the name shows ("Root" for
// "C:\FileLoc", for a name without a folder and for an empty one, "." for
// "C:\Cluster\.\RACE"), the file part the file's name as stored on disk. So
// two spellings of one databank can make two locks.
//
// Our programs therefore lock each databank under two names:
// - ours, from the databank's path in its one stored spelling
//   (Platform::StoredPath), the same for every spelling, so that our writers
//   always meet; it is the name the cluster's usual spelling gives;
// - theirs, the name the rest of the cluster makes for the spelling we were
//   given, whenever it is another name, so that we also meet the programs
//   that use that spelling.
// Swap file names are compared without regard to letter case, as Windows
// compares file names.
#ifndef ZEL_DATABANK_SWAP_NAMES_H_
#define ZEL_DATABANK_SWAP_NAMES_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zel {

// Our folder part of a databank's swap file: "Root" for "C:\FileLoc" (letter
// case aside) and for names without a folder, else the name of the folder
// that holds the databank (the drive, "D:", for a file in a drive's root).
std::string SwapFolderPart(std::string_view name);

// temp_dir & "\DSP." & SwapFolderPart(name) & "." & file_part & ".TMP".
std::string SwapPath(std::string_view temp_dir, std::string_view name, std::string_view file_part);

// Our swap path of the databank at `stored_path` (a path as StoredPath gives
// it): the file part is its last name. Readers and writers both use this.
std::string DatabankSwapPath(std::string_view temp_dir, std::string_view stored_path);

// The folder part that the rest of the cluster takes from a databank name as
// given (trimmed): none for exactly "C:\FileLoc"; else the text after the
// last "\" of the text before the name's last "\"; "Root" when that is
// empty or there is no "\".
std::string GivenSwapFolderPart(std::string_view name);

// A databank path in its stored spelling; the path as given when the
// platform cannot tell.
std::string StoredDatabankPath(Platform& platform, const std::string& path);

// Both swap paths of one databank.
struct SwapNames {
  std::string ours;
  // The other programs' swap path for the name as given; "" when it is ours
  // (letter case aside), or when no file can be so named (a folder part
  // such as "C:", which a file name cannot hold).
  std::string theirs;
};

// The swap paths of the databank named `name` (trimmed, as given), whose
// file is `stored` (its path in its stored spelling; a missing file keeps
// the name as given).
SwapNames SwapNamesOf(std::string_view temp_dir, std::string_view name, std::string_view stored);

}  // namespace zel

#endif  // ZEL_DATABANK_SWAP_NAMES_H_
