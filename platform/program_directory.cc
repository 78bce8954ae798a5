/*
 * Gives the folder part of the program path the platform reports.
 */
#include "platform/program_directory.h"

#include "common/paths.h"

namespace zel {

std::string ProgramDirectory(Platform& platform) { return DirectoryPart(platform.ProgramPath()); }

}  // namespace zel
