// The peer's files on Windows: the names go as given to the system's ANSI
// file functions, which resolve "/", ".", ".." and letter case themselves.
#include <windows.h>

#include "tests/peer/peer_files.h"

namespace literal_peer {

namespace {

// Other openers may read, write, delete or rename the file while this handle is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool Seek(intptr_t handle, int64_t offset, DWORD from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(HandleOf(handle), distance, nullptr, from) != 0;
}

// What FindFirstFile finds at `path`, when it is a file and not a folder.
bool FindFile(const std::string& path, WIN32_FIND_DATAA* found) {
  HANDLE search = FindFirstFileA(path.c_str(), found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // A folder matching the path counts as not found.
  return (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

ClusterFile::ClusterFile(const std::string& path, Mode mode) {
  // kReadLines and kReadWriteBytes open only an existing file; kAppend creates it when missing.
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == Mode::kAppend) {
    access = GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  } else if (mode == Mode::kReadWriteBytes) {
    access = GENERIC_READ | GENERIC_WRITE;
  }
  HANDLE file = CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // Set before the seek below, so that a failed seek can release the handle through Close.
  handle_ = reinterpret_cast<intptr_t>(file);
  // Appending writes go on from the end the file has now.
  if (mode == Mode::kAppend && !Seek(handle_, 0, FILE_END)) Close();
}

ClusterFile::~ClusterFile() { Close(); }

void ClusterFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(HandleOf(handle_));
  handle_ = kClosed;
}

int64_t ClusterFile::ReadChunk(char* buffer, size_t size) {
  DWORD count = 0;
  // A failed read gives -1; at end of file ReadFile succeeds with a count of 0.
  if (!ReadFile(HandleOf(handle_), buffer, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return count;
}

bool ClusterFile::Append(const std::string& text) {
  if (!IsOpen()) return false;
  size_t done = 0;
  while (done < text.size()) {
    DWORD count = 0;
    // WriteFile may write part of the text; the loop goes on from where it stopped, and a count of
    // 0 ends it as failure.
    if (!WriteFile(HandleOf(handle_), text.data() + done, static_cast<DWORD>(text.size() - done),
                   &count, nullptr) ||
        count == 0) {
      return false;
    }
    done += count;
  }
  return true;
}

bool ClusterFile::ReadByteAt(int64_t position, char* byte) {
  // Positions count from 1, as on Linux, but here the seek moves the file pointer that ReadChunk
  // and Append use too.
  DWORD count = 0;
  return IsOpen() && Seek(handle_, position - 1, FILE_BEGIN) &&
         ReadFile(HandleOf(handle_), byte, 1, &count, nullptr) && count == 1;
}

bool ClusterFile::WriteByteAt(int64_t position, char byte) {
  DWORD count = 0;
  return IsOpen() && Seek(handle_, position - 1, FILE_BEGIN) &&
         WriteFile(HandleOf(handle_), &byte, 1, &count, nullptr) && count == 1;
}

std::string StoredFileName(const std::string& path) {
  WIN32_FIND_DATAA found;
  // cFileName holds the name as stored, so its letter case may differ from `path`.
  return FindFile(path, &found) ? found.cFileName : "";
}

int64_t FileLength(const std::string& path) {
  WIN32_FIND_DATAA found;
  if (!FindFile(path, &found)) return -1;
  // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
  return (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // MoveFileA refuses a target that already exists.
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

}  // namespace literal_peer
