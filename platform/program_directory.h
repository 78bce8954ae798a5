// The folder of the program file, as the platform tells it.
#ifndef ZEL_PLATFORM_PROGRAM_DIRECTORY_H_
#define ZEL_PLATFORM_PROGRAM_DIRECTORY_H_

#include <string>

#include "platform/platform.h"

namespace zel {

// The folder that holds the program file ("C:\Cluster" for
// "C:\Cluster\Kesta.exe"); "" when the platform cannot tell.
std::string ProgramDirectory(Platform& platform);

}  // namespace zel

#endif  // ZEL_PLATFORM_PROGRAM_DIRECTORY_H_
