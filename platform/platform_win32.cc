// The Windows implementation of Platform, on the wide-character Win32 API.
//
// Paths and other texts are converted between the ANSI code page and UTF-16
// at each call; file contents are bytes and are never converted, so a file
// holds the same ANSI bytes whichever build wrote it. Every file is opened
// with all three share modes, so that other cluster programs can read, append
// to, rename and delete a file while this process has it open.
//
// A path whose file name is a reserved device name ("NUL", "C:\Cluster\COM1",
// "LPT1.log"; NamesReservedDevice) would open the device, which may block for
// ever (a serial port) or swallow what is written (NUL). Every file operation
// refuses it at once, as the Linux build does, where such a name has no
// place: a name reaches the same file, or the same refusal, from both.
//
// Sleeps and the waits of a FileWatch (ReadDirectoryChangesW on the file's
// folder, win32_file_watch.h) are made by the window (win32_window.h): a
// close request ends them, and a wait that processes messages wakes for them.
#include <windows.h>
// These need windows.h before them.
#include <aclapi.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/append_undo.h"
#include "platform/platform.h"
#include "platform/win32_file_watch.h"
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

// Appends all of `data`, noting where each piece landed: the system puts
// each write at the end of the file as it is at that moment and leaves the
// file pointer after it. False when a write failed.
bool AppendFully(HANDLE file, std::string_view data, std::vector<AppendPiece>* pieces) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(data.size() < kMaxChunk ? data.size() : kMaxChunk);
    DWORD written = 0;
    const bool ok = WriteFile(file, data.data(), chunk, &written, nullptr) != 0;
    if (written > 0) {
      LARGE_INTEGER zero = {}, end = {};
      const bool known = SetFilePointerEx(file, zero, &end, FILE_CURRENT) != 0;
      pieces->push_back({known ? end.QuadPart - written : -1, written});
      data.remove_prefix(written);
    }
    if (!ok || written == 0) return data.empty();
  }
  return true;
}

bool Seek(HANDLE file, uint64_t offset);

// Undoes what a failed append left (see append_undo.h), through a second
// handle: the appending one may not set the end of the file.
AppendResult UndoPieces(const std::wstring& path, const std::vector<AppendPiece>& pieces) {
  if (pieces.empty()) return AppendResult::kFailed;
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.valid() || !GetFileSizeEx(file.get(), &size)) return AppendResult::kCutShort;
  switch (PlanUndo(pieces, size.QuadPart)) {
    case UndoPlan::kNothing:
      return AppendResult::kFailed;
    case UndoPlan::kUnknown:
      return AppendResult::kCutShort;
    case UndoPlan::kCutBack:
      return Seek(file.get(), static_cast<uint64_t>(pieces.front().start)) &&
                     SetEndOfFile(file.get())
                 ? AppendResult::kFailed
                 : AppendResult::kCutShort;
    case UndoPlan::kBlankOut:
      break;
  }
  for (const AppendPiece& piece : pieces) {
    if (!Seek(file.get(), static_cast<uint64_t>(piece.start)) ||
        !WriteFully(file.get(), BlankFor(piece.length))) {
      return AppendResult::kCutShort;
    }
  }
  return AppendResult::kBlanked;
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

bool IsExistsError(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(AnsiToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes the appenders' lock on `range`, trying again with growing pauses for
// a few seconds; false when the append goes ahead without it. Where the file
// system cannot lock, there is nothing to wait for.
bool TakeAppendLock(HANDLE file, OVERLAPPED* range) {
  int waited_ms = 0;
  int pause_ms = 1;
  for (;;) {
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, range)) {
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return true;  // no locking here: no wait
    if (waited_ms >= kAppendLockWaitMs) return false;
    Sleep(static_cast<DWORD>(pause_ms));
    waited_ms += pause_ms;
    pause_ms = pause_ms * 2 > kAppendLockMaxPauseMs ? kAppendLockMaxPauseMs : pause_ms * 2;
  }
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

// The owner of a file or folder, as its security descriptor names it.
struct Owner {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Owner() = default;
  Owner(Owner&& other) noexcept : sid(other.sid), descriptor(other.descriptor) {
    other.sid = nullptr;
    other.descriptor = nullptr;
  }
  Owner& operator=(Owner&& other) noexcept {
    std::swap(sid, other.sid);
    std::swap(descriptor, other.descriptor);
    return *this;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }
};

Owner OwnerOf(const std::string& path) {
  Owner owner;
  std::wstring wide = AnsiToWide(path);
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner.sid,
                            nullptr, nullptr, nullptr, &owner.descriptor) != ERROR_SUCCESS) {
    owner.sid = nullptr;
  }
  return owner;
}

// Whether `sid` is the user this process runs as.
bool IsCurrentUser(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<char> buffer(needed > 0 ? needed : 1);
  const bool mine = GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed) &&
                    EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, sid);
  CloseHandle(token);
  return mine;
}

class Win32Platform : public Platform {
 public:
  // ---- Files -------------------------------------------------------------
  bool FileExists(const std::string& path) override {
    if (NamesReservedDevice(path)) return false;
    const DWORD attributes = GetFileAttributesW(AnsiToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool IsAbsent(const std::string& path) override {
    if (GetFileAttributesW(AnsiToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }

  bool Stat(const std::string& path, FileInfo* info) override {
    if (NamesReservedDevice(path)) return false;
    // Opened for no access at all (attributes only), which no sharing mode
    // of another program refuses; the handle gives the file's identity too.
    Handle file(CreateFileW(AnsiToWide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return false;
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(file.get(), &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return false;
    info->size =
        static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    const int64_t stamp =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime) -
        kFileTimeUnixEpoch;
    info->modified_seconds = stamp / kFileTimePerSecond;
    info->modified_nanoseconds = static_cast<int32_t>((stamp % kFileTimePerSecond) * 100);
    info->id.volume = data.dwVolumeSerialNumber;
    info->id.index = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    info->id.epoch_ns = ((static_cast<int64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
                         data.ftCreationTime.dwLowDateTime) *
                        100;
    return true;
  }

  std::string StoredPath(const std::string& path) override {
    // The full path first: "/" becomes "\\", "." and ".." and doubled
    // separators go, a relative name gets the current folder in front.
    if (NamesReservedDevice(path)) return "";
    const std::wstring wide = AnsiToWide(path);
    if (wide.empty()) return "";
    DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return "";
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return "";
    full.resize(length);
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') return WideToAnsi(full);
    if (full[0] >= L'a' && full[0] <= L'z') full[0] = static_cast<wchar_t>(full[0] - L'a' + L'A');
    // Then each name as stored, from the drive down, while the names exist.
    std::wstring stored = full.substr(0, 2);
    size_t start = 3;
    bool found = true;
    while (start <= full.size()) {
      size_t end = full.find(L'\\', start);
      if (end == std::wstring::npos) end = full.size();
      std::wstring name = full.substr(start, end - start);
      if (name.empty()) break;
      // A ".." left by the full path is a name ("...\x" loses one dot), which
      // no file can have; read as a step up it would lead to another file.
      if (name == L"..") return "";
      std::wstring here = stored + L"\\" + name;
      if (found && !HasWildcard(here)) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(here.c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
          FindClose(search);
          name = entry.cFileName;
        } else {
          found = false;
        }
      }
      stored += L"\\" + name;
      start = end + 1;
    }
    if (stored.size() == 2) stored += L"\\";
    return WideToAnsi(stored);
  }

  // Symbolic links are rare on Windows desktops, and a rewrite through one
  // is left to the file system.
  std::string LinkTarget(const std::string& path) override { return path; }

  bool ReadAll(const std::string& path, std::string* contents) override {
    contents->clear();
    if (NamesReservedDevice(path)) return false;
    Handle file(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.valid()) return false;
    // Only a file on a disk is read: a device or a pipe could block, or
    // never end.
    LARGE_INTEGER size;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
        size.QuadPart > kMaxReadBytes) {
      return false;
    }
    contents->reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) ||
          contents->size() + got > static_cast<size_t>(kMaxReadBytes)) {
        contents->clear();
        return false;
      }
      if (got == 0) return true;
      contents->append(buffer, got);
    }
  }

  AppendResult Append(const std::string& path, std::string_view data) override {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts every write at
    // the end of the file. Read access only serves the append lock below; a
    // file that grants appending alone is still appended to.
    if (NamesReservedDevice(path)) return AppendResult::kNotAFile;
    constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE opened = OpenFile(path, kAppend | FILE_READ_DATA, OPEN_ALWAYS);
    if (opened == INVALID_HANDLE_VALUE) opened = OpenFile(path, kAppend, OPEN_ALWAYS);
    Handle file(opened);
    if (!file.valid()) {
      return GetLastError() == ERROR_ACCESS_DENIED && IsFolder(path) ? AppendResult::kNotAFile
                                                                     : AppendResult::kFailed;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return AppendResult::kNotAFile;
    if (data.empty()) return AppendResult::kWritten;
    // Windows appends atomically by itself; Wine finds the end of the file
    // and writes there in two steps, so two appenders can land on the same
    // offset and one entry is lost. Appenders therefore take an exclusive
    // lock on one byte far beyond any real end of file for the one write.
    // The lock covers no data, so readers and in-place writers never wait.
    // A lock that cannot be had within a few seconds (a program hung while
    // holding it) does not stop the append.
    OVERLAPPED lock_range = {};
    lock_range.Offset = static_cast<DWORD>(kAppendLockOffset);
    lock_range.OffsetHigh = static_cast<DWORD>(kAppendLockOffset >> 32);
    const bool locked = TakeAppendLock(file.get(), &lock_range);
    AppendResult result = locked ? AppendResult::kWritten : AppendResult::kWrittenUnlocked;
    std::vector<AppendPiece> pieces;
    if (!AppendFully(file.get(), data, &pieces)) result = UndoPieces(AnsiToWide(path), pieces);
    if (locked) UnlockFileEx(file.get(), 0, 1, 0, &lock_range);
    return result;
  }

  std::unique_ptr<UpdateFile> OpenForUpdate(const std::string& path) override {
    if (NamesReservedDevice(path)) return nullptr;
    HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32UpdateFile>(file);
  }

  CreateResult CreateExclusive(const std::string& path) override {
    if (NamesReservedDevice(path)) return CreateResult::kFailed;
    Handle file(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
    if (file.valid()) return CreateResult::kCreated;
    return IsExistsError(GetLastError()) ? CreateResult::kExists : CreateResult::kFailed;
  }

  bool MoveReplacing(const std::string& from, const std::string& to) override {
    if (NamesReservedDevice(from) || NamesReservedDevice(to)) return false;
    return MoveFileExW(AnsiToWide(from).c_str(), AnsiToWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
  }

  MoveResult MoveNoReplace(const std::string& from, const std::string& to) override {
    // Across volumes the system copies, then deletes the source. Write
    // through: the call returns once the move is on the disk.
    if (NamesReservedDevice(from) || NamesReservedDevice(to)) return MoveResult::kFailed;
    if (MoveFileExW(AnsiToWide(from).c_str(), AnsiToWide(to).c_str(),
                    MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      return MoveResult::kMoved;
    }
    return IsExistsError(GetLastError()) ? MoveResult::kExists : MoveResult::kFailed;
  }

  MoveResult WriteNewFile(const std::string& path, std::string_view data,
                          const std::string& /*like*/) override {
    // Beside the target, so that the rename stays on one volume. The new
    // file takes its permissions from the folder, as every new file there.
    if (NamesReservedDevice(path)) return MoveResult::kFailed;
    const std::string temporary = path + ".zel-new-" + std::to_string(GetCurrentProcessId());
    bool ok = false;
    {
      Handle file(OpenFile(temporary, GENERIC_WRITE, CREATE_NEW));
      if (!file.valid()) return MoveResult::kFailed;
      // The contents reach the disk before the file gets its name: a power
      // cut must never leave the name on an empty or short file.
      ok = WriteFully(file.get(), data) && FlushFileBuffers(file.get());
    }
    MoveResult result = MoveResult::kFailed;
    if (ok) result = MoveNoReplace(temporary, path);
    if (result != MoveResult::kMoved) DeleteFileW(AnsiToWide(temporary).c_str());
    return result;
  }

  bool RemoveFile(const std::string& path) override {
    if (NamesReservedDevice(path)) return false;
    return DeleteFileW(AnsiToWide(path).c_str()) != 0;
  }

  bool Sync(const std::string& path) override {
    if (NamesReservedDevice(path)) return false;
    // A folder is opened with backup semantics; flushing it writes its
    // names.
    Handle file(CreateFileW(AnsiToWide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && FlushFileBuffers(file.get());
  }

  bool OwnedByWriterOf(const std::string& path, const std::string& databank) override {
    if (NamesReservedDevice(path)) return false;
    Owner file = OwnerOf(path);
    if (!file.sid) return false;
    if (IsWellKnownSid(file.sid, WinBuiltinAdministratorsSid) ||
        IsWellKnownSid(file.sid, WinLocalSystemSid) || IsCurrentUser(file.sid)) {
      return true;
    }
    // The databank's owner, or when it is missing the owner of its folder.
    Owner bank = OwnerOf(databank);
    if (!bank.sid) {
      const size_t slash = databank.find_last_of("\\/");
      if (slash == std::string::npos) return false;
      bank = OwnerOf(databank.substr(0, slash));
    }
    return bank.sid && EqualSid(file.sid, bank.sid);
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

  std::unique_ptr<FileWatch> WatchFile(const std::string& path) override {
    return WatchWin32File(window_, path);
  }

  // ---- Process -----------------------------------------------------------
  std::string CommandText() override {
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr) return "";
    return WideToAnsi(ArgumentsAfterProgramPath(line));
  }

  bool ArgumentsAreWhole() override {
    // The arguments are taken from the argument text, so it tells for both.
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr) return true;
    bool whole = true;
    WideToAnsi(ArgumentsAfterProgramPath(line), &whole);
    return whole;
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
    if (milliseconds <= 0) {
      Sleep(0);
      return;
    }
    window_.Wait(nullptr, milliseconds, WaitMessages::kIgnore);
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

std::unique_ptr<Platform> CreateNativePlatformOnPrefix(const std::string& /*wine_prefix*/) {
  return CreateNativePlatform(0, nullptr);
}

}  // namespace zel
