// The Linux FileWatch: inotify on the file's folder, events for other names
// left out.
#ifndef ZEL_PLATFORM_POSIX_FILE_WATCH_H_
#define ZEL_PLATFORM_POSIX_FILE_WATCH_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zel {

// A file to watch: the POSIX path of its folder and its name, in the ANSI
// code page (matched without regard to letter case, as Windows does).
struct WatchedFile {
  std::string posix_folder;
  std::string name;
};

// A watch on `files` (several when the file is reached through a link: the
// link, and the file it leads to). A folder that cannot be watched is left
// out; with none left the watch reports no change, and its waits end only on
// their bound or a close request.
std::unique_ptr<FileWatch> WatchPosixFiles(const std::vector<WatchedFile>& files);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_FILE_WATCH_H_
