// Pieces of Windows paths, as the subsystems take them apart.
#ifndef ZEL_COMMON_PATHS_H_
#define ZEL_COMMON_PATHS_H_

#include <string>
#include <string_view>

namespace zel {

// Text before the last "\" ("C:\Cluster" for "C:\Cluster\Kesta.exe"); "" when
// there is none.
std::string DirectoryPart(std::string_view path);
// Text after the last "\" (the whole text when there is none).
std::string LastComponent(std::string_view path);

}  // namespace zel

#endif  // ZEL_COMMON_PATHS_H_
