#include "tests/peer/wine_drives.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/peer/ansi_text.h"
#include "tests/peer/peer_text.h"

namespace literal_peer {

namespace {

// A path on a drive: its letter (a capital) and the names below its root.
struct DrivePath {
  char drive = 0;
  std::vector<std::string> names;
};

std::string Prefix() {
  const char* prefix = getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

// The host folder of a drive; "" when the prefix does not map it.
std::string DriveFolder(char drive) {
  std::string link = Prefix() + "/dosdevices/" + static_cast<char>(drive - 'A' + 'a') + ":";
  struct stat info;
  if (lstat(link.c_str(), &info) == 0) return link;
  return drive == 'Z' ? "/" : "";
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Adds the names of `rest` ("\"-separated) to `path`, resolving "." and "..";
// false when a name holds a character Windows refuses.
bool AddNames(const std::string& rest, DrivePath* path) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!path->names.empty()) path->names.pop_back();
      continue;
    }
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 32 ||
          std::string("<>:\"|?*").find(c) != std::string::npos) {
        return false;
      }
    }
    path->names.push_back(name);
  }
  return true;
}

bool CurrentFolder(DrivePath* folder);

// `windows_path` as a drive path, relative paths against the current folder.
bool ParseWindowsPath(const std::string& windows_path, DrivePath* path) {
  std::string text = windows_path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.compare(0, 2, "\\\\") == 0) return false;  // a network or device path
  DrivePath current;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    char drive = Capital(text[0]);
    text.erase(0, 2);
    // "X:name" starts at the current folder when that is on X:, else at X:'s root.
    if (text.compare(0, 1, "\\") != 0 && CurrentFolder(&current) && current.drive == drive) {
      *path = current;
    } else {
      *path = DrivePath{drive, {}};
    }
  } else {
    if (!CurrentFolder(&current)) return false;
    *path = current;
    if (text.compare(0, 1, "\\") == 0) path->names.clear();  // the root of the current drive
  }
  return AddNames(text, path);
}

// The entry of `folder` named `name` without regard to letter case; "" when
// there is none.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (struct dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(AnsiFromUtf8(entry->d_name), name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string HostPathOfDrivePath(const DrivePath& path) {
  std::string host = DriveFolder(path.drive);
  if (host.empty()) return "";
  for (const std::string& name : path.names) {
    std::string folder = host == "/" ? "" : host;
    std::string exact = folder + "/" + Utf8FromAnsi(name);
    struct stat info;
    if (lstat(exact.c_str(), &info) == 0) {
      host = exact;
      continue;
    }
    std::string stored = EntryIgnoringCase(host, name);
    host = stored.empty() ? exact : folder + "/" + stored;
  }
  return host;
}

std::string CanonicalPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string canonical = resolved;
  free(resolved);
  return canonical;
}

bool CurrentFolder(DrivePath* folder) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return false;
  std::string windows_path = WindowsPathOf(buffer);
  // An absolute path: parsing it does not come back here.
  return ParseWindowsPath(windows_path, folder);
}

}  // namespace

std::string HostPathOf(const std::string& path) {
  DrivePath drive_path;
  if (!ParseWindowsPath(path, &drive_path)) return "";
  return HostPathOfDrivePath(drive_path);
}

std::string WindowsPathOf(const std::string& host_path) {
  char best_drive = 'Z';
  size_t best_length = 0;  // Z: at "/" unless a drive holds more of the path
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string folder = DriveFolder(drive);
    if (folder.empty()) continue;
    std::string root = CanonicalPath(folder);
    if (root.empty()) continue;
    if (root == "/") root = "";
    bool holds = host_path.compare(0, root.size(), root) == 0 &&
                 (host_path.size() == root.size() || host_path[root.size()] == '/');
    if (holds && root.size() > best_length) {
      best_drive = drive;
      best_length = root.size();
    }
  }
  std::string rest = host_path.substr(best_length);
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (rest.empty()) rest = "\\";
  return std::string(1, best_drive) + ":" + AnsiFromUtf8(rest);
}

}  // namespace literal_peer
