// The Windows implementation of Platform, on the wide-character Win32 API.
//
// Paths and other texts are converted between the ANSI code page and UTF-16
// at each call; file contents are bytes and are never converted, so a file
// holds the same ANSI bytes whichever build wrote it. Every file is opened
// with all three share modes, so that other cluster programs can read, append
// to, rename and delete a file while this process has it open.
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_text.h"
#include "platform/win32_window.h"

namespace zel {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01 (UTC).
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr int64_t kFileTimePerSecond = 10000000LL;
// The byte whose lock serialises appenders (see Append): 2^62, past the end
// of any file.
constexpr uint64_t kAppendLockOffset = 1ULL << 62;
// WriteFile and ReadFile take 32-bit counts.
constexpr size_t kMaxChunk = 1u << 30;

// Closes a Win32 file handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(AnsiToWide(path).c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteFully(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(data.size() < kMaxChunk ? data.size() : kMaxChunk);
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

bool Seek(HANDLE file, uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// True when the last component of `path` has wildcard characters, which no
// Windows file name can contain but a directory search would expand.
bool HasWildcard(const std::wstring& path) {
  size_t start = path.find_last_of(L"\\/");
  start = start == std::wstring::npos ? 0 : start + 1;
  return path.find_first_of(L"*?", start) != std::wstring::npos;
}

class Win32UpdateFile : public UpdateFile {
 public:
  explicit Win32UpdateFile(HANDLE file) : file_(file) {}

  bool Read(uint64_t offset, size_t n, std::string* out) override {
    out->clear();
    if (!Seek(file_.get(), offset)) return false;
    out->resize(n);
    size_t have = 0;
    while (have < n) {
      const size_t left = n - have;
      DWORD got = 0;
      if (!ReadFile(file_.get(), out->data() + have,
                    static_cast<DWORD>(left < kMaxChunk ? left : kMaxChunk), &got, nullptr)) {
        out->clear();
        return false;
      }
      if (got == 0) break;  // end of file
      have += got;
    }
    out->resize(have);
    return true;
  }

  bool Write(uint64_t offset, std::string_view data) override {
    return Seek(file_.get(), offset) && WriteFully(file_.get(), data);
  }

 private:
  Handle file_;
};

class Win32Platform : public Platform {
 public:
  // ---- Files -------------------------------------------------------------
  bool FileExists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(AnsiToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::string StoredName(const std::string& path) override {
    const std::wstring wide = AnsiToWide(path);
    if (wide.empty() || HasWildcard(wide)) return "";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "";
    return WideToAnsi(found.cFileName);
  }

  bool Stat(const std::string& path, FileInfo* info) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(AnsiToWide(path).c_str(), GetFileExInfoStandard, &data)) {
      return false;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    info->size =
        static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    const int64_t stamp =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime);
    info->modified_seconds = (stamp - kFileTimeUnixEpoch) / kFileTimePerSecond;
    return true;
  }

  bool ReadAll(const std::string& path, std::string* contents) override {
    contents->clear();
    Handle file(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.valid()) return false;
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
        contents->clear();
        return false;
      }
      if (got == 0) return true;
      contents->append(buffer, got);
    }
  }

  bool Append(const std::string& path, std::string_view data) override {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts every write at
    // the end of the file. Read access only serves the append lock below; a
    // file that grants appending alone is still appended to.
    HANDLE opened = OpenFile(path, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    if (opened == INVALID_HANDLE_VALUE) {
      opened = OpenFile(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    }
    Handle file(opened);
    if (!file.valid()) return false;
    if (data.empty()) return true;
    // Windows appends atomically by itself; Wine finds the end of the file
    // and writes there in two steps, so two appenders can land on the same
    // offset and one entry is lost. Appenders therefore take an exclusive
    // lock on one byte far beyond any real end of file for the one write.
    // The lock covers no data, so readers and in-place writers never wait;
    // a lock that cannot be had does not stop the append.
    OVERLAPPED lock_range = {};
    lock_range.Offset = static_cast<DWORD>(kAppendLockOffset);
    lock_range.OffsetHigh = static_cast<DWORD>(kAppendLockOffset >> 32);
    const bool locked = LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock_range);
    const bool written = WriteFully(file.get(), data);
    if (locked) UnlockFileEx(file.get(), 0, 1, 0, &lock_range);
    return written;
  }

  std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) override {
    HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32UpdateFile>(file);
  }

  CreateResult CreateExclusive(const std::string& path) override {
    Handle file(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
    if (file.valid()) return CreateResult::kCreated;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::kExists
                                                                       : CreateResult::kFailed;
  }

  bool MoveReplacing(const std::string& from, const std::string& to) override {
    return MoveFileExW(AnsiToWide(from).c_str(), AnsiToWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
  }

  bool RemoveFile(const std::string& path) override {
    return DeleteFileW(AnsiToWide(path).c_str()) != 0;
  }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    std::vector<std::string> names;
    std::wstring pattern = AnsiToWide(folder);
    if (pattern.empty()) return names;
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        names.push_back(WideToAnsi(found.cFileName));
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  // ---- Process -----------------------------------------------------------
  std::string CommandText() override {
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr) return "";
    return WideToAnsi(ArgumentsAfterProgramPath(line));
  }

  std::vector<std::string> Arguments() override {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(WideToAnsi(wide[i]));
    LocalFree(wide);
    return arguments;
  }

  std::string ProgramPath() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return "";
      if (n < buffer.size()) return WideToAnsi(std::wstring_view(buffer.data(), n));
      if (buffer.size() >= 32768) return "";  // longer than any Windows path
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string GetEnv(const std::string& name) override {
    const std::wstring wide_name = AnsiToWide(name);
    if (wide_name.empty()) return "";
    std::wstring value(256, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
      if (n == 0) return "";  // not set, or set to the empty text
      if (n < value.size()) {
        value.resize(n);
        return WideToAnsi(value);
      }
      value.resize(n);  // n is the size needed, terminator included
    }
  }

  bool StartProcess(const std::string& command_line, int show_window) override {
    // CreateProcessW may write into the command line it is given.
    std::wstring line = AnsiToWide(command_line);
    if (line.empty()) return false;
    std::vector<wchar_t> mutable_line(line.begin(), line.end());
    mutable_line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show_window);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, mutable_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return false;
    }
    // Not waited for: the handles are only closed.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }

  void EndProcess(int exit_code) override { ExitProcess(static_cast<UINT>(exit_code)); }

  void WriteStdout(std::string_view text) override { WriteConsoleText(STD_OUTPUT_HANDLE, text); }
  void WriteStderr(std::string_view text) override { WriteConsoleText(STD_ERROR_HANDLE, text); }

  // ---- Clock -------------------------------------------------------------
  LocalTime Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    t.nanosecond = now.wMilliseconds * 1000000;
    return t;
  }

  void SleepMs(int milliseconds) override {
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  }

  // ---- User interface ----------------------------------------------------
  void CreateMainWindow(const std::string& caption) override {
    window_.Create(AnsiToWide(caption));
  }
  void SetWindowCaption(const std::string& caption) override {
    window_.SetCaption(AnsiToWide(caption));
  }
  void SetCloseHandler(std::function<void()> handler) override {
    window_.SetCloseHandler(std::move(handler));
  }
  void PumpMessages() override { window_.Pump(); }

  void ShowWarning(const std::string& text, const std::string& title) override {
    // The program's own window is never shown, so the box has no owner; it
    // asks for the foreground, since the program was started in the
    // background by the desktop.
    MessageBoxW(nullptr, AnsiToWide(text).c_str(), AnsiToWide(title).c_str(),
                MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  }

 private:
  // A console gets wide text (shown right whatever its code page); a file or
  // pipe gets the ANSI bytes as they are, as Windows programs write them.
  static void WriteConsoleText(DWORD which, std::string_view text) {
    HANDLE out = GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
      const std::wstring wide = AnsiToWide(text);
      DWORD written = 0;
      WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    WriteFully(out, text);
  }

  Win32Window window_;
};

}  // namespace

std::unique_ptr<Platform> CreateNativePlatform(int /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32Platform>();
}

}  // namespace zel
