// Windows paths on Linux, mapped the way Wine maps them for a Windows
// program, in the little the peer needs: the drives of the prefix
// (WINEPREFIX, else ~/.wine) are the links $WINEPREFIX/dosdevices/x:, and
// Z: is the root of the file system when the prefix does not map it. "\"
// and "/" both separate names, "." and ".." are resolved, a relative path
// starts at the current folder, and a name that does not exist as written
// is looked for without regard to letter case.
#ifndef ZEL_TESTS_PEER_WINE_DRIVES_H_
#define ZEL_TESTS_PEER_WINE_DRIVES_H_

#include <string>

namespace literal_peer {

// The host path of what the Windows path `path` (ANSI) names, existing or
// not; "" when it cannot name a file: a network path, a drive the prefix
// does not map, or a character that Windows refuses in names.
std::string HostPathOf(const std::string& path);

// The Windows path (ANSI) of an absolute host path: on the drive whose
// folder holds it (the one that holds most of it), else on Z:.
std::string WindowsPathOf(const std::string& host_path);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_WINE_DRIVES_H_
