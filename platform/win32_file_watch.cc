#include "platform/win32_file_watch.h"

#include <windows.h>

#include <utility>

#include "common/paths.h"
#include "platform/win32_text.h"

namespace zel {
namespace {

// A file created, deleted or renamed (the name), written (size, last write),
// or given new attributes.
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;

class Win32FileWatch : public FileWatch {
 public:
  Win32FileWatch(Win32Window& window, const std::wstring& folder, std::wstring name)
      : window_(window), name_(std::move(name)) {
    if (folder.empty()) return;  // nothing to watch
    folder_ = CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (folder_ != INVALID_HANDLE_VALUE && event_ != nullptr) Arm();
  }

  ~Win32FileWatch() override {
    if (armed_) {
      // The read must be over before its buffer goes.
      CancelIo(folder_);
      DWORD ignored = 0;
      GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
    }
    if (folder_ != INVALID_HANDLE_VALUE) CloseHandle(folder_);
    if (event_ != nullptr) CloseHandle(event_);
  }

  WakeReason Wait(int bound_ms, WaitMessages messages) override {
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(bound_ms > 0 ? bound_ms : 0);
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      const int left = now < deadline ? static_cast<int>(deadline - now) : 0;
      const WakeReason reason = window_.Wait(armed_ ? event_ : nullptr, left, messages);
      if (reason != WakeReason::kChanged) return reason;
      if (TakeChanges()) return WakeReason::kChanged;
      if (left == 0) return WakeReason::kBound;
    }
  }

 private:
  // Asks for the folder's next changes; the event is set when they come.
  void Arm() {
    ResetEvent(event_);
    overlapped_ = OVERLAPPED();
    overlapped_.hEvent = event_;
    armed_ = ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, FALSE, kChangeFilter, nullptr,
                                   &overlapped_, nullptr) != 0;
  }

  // The changes that came, and the watch armed again; true when one may
  // concern the file.
  bool TakeChanges() {
    DWORD bytes = 0;
    const bool read = GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE) != 0;
    // A failed read, or more changes than the buffer holds (0 bytes): the
    // file may be among them.
    bool concerns = !read || bytes == 0;
    for (DWORD at = 0; read && at < bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      const int length = static_cast<int>(info->FileNameLength / sizeof(WCHAR));
      if (CompareStringOrdinal(info->FileName, length, name_.c_str(),
                               static_cast<int>(name_.size()), TRUE) == CSTR_EQUAL) {
        concerns = true;
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    Arm();
    // A watch that cannot be armed again looks once more, then waits out
    // its bounds.
    return concerns || !armed_;
  }

  Win32Window& window_;
  std::wstring name_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_ = {};
  bool armed_ = false;
  alignas(DWORD) BYTE buffer_[16384];
};

}  // namespace

std::unique_ptr<FileWatch> WatchWin32File(Win32Window& window, const std::string& path) {
  std::string folder = DirectoryPart(path);
  const std::string name = LastComponent(path);
  if (name.empty()) folder.clear();
  if (!folder.empty() && folder.back() == ':') folder += '\\';  // a file at the root of a drive
  return std::make_unique<Win32FileWatch>(window, AnsiToWide(folder), AnsiToWide(name));
}

}  // namespace zel
