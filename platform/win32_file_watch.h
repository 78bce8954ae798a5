// The Windows FileWatch: ReadDirectoryChangesW on the file's folder, the
// changes of other names left out; its waits are the window's (they wake for
// close requests, and for messages where asked to).
#ifndef ZEL_PLATFORM_WIN32_FILE_WATCH_H_
#define ZEL_PLATFORM_WIN32_FILE_WATCH_H_

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/win32_window.h"

namespace zel {

// A watch on the file at `path` that waits through `window`, which must
// outlive it. Where the folder cannot be watched, the watch reports nothing.
std::unique_ptr<FileWatch> WatchWin32File(Win32Window& window, const std::string& path);

}  // namespace zel

#endif  // ZEL_PLATFORM_WIN32_FILE_WATCH_H_
