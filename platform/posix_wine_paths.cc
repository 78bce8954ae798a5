#include "platform/posix_wine_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/posix_codepage.h"

namespace zel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The folder above `dir` (an absolute POSIX path); "/" stays "/".
std::string Parent(const std::string& dir) {
  size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  free(resolved);
  return out;
}

// Splits on any of `separators`, dropping empty parts and "."; ".." removes
// the part before it. Returns how many ".." found nothing left to remove.
int SplitNormalized(std::string_view text, const char* separators,
                    std::vector<std::string>* parts) {
  int climbs_above = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find_first_of(separators, i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(i, end - i);
    if (part == "..") {
      if (parts->empty()) {
        ++climbs_above;
      } else {
        parts->pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts->emplace_back(part);
    }
    i = end + 1;
  }
  return climbs_above;
}

// An absolute POSIX path with its symbolic links resolved. The parts that do
// not exist yet are appended as written to the longest part that does.
std::string Resolved(const std::string& absolute) {
  std::string whole = RealPath(absolute);
  if (!whole.empty()) return whole;
  std::vector<std::string> parts;
  SplitNormalized(absolute, "/", &parts);
  for (size_t keep = parts.size(); keep-- > 0;) {
    std::string head = "/";
    for (size_t k = 0; k < keep; ++k) head = Join(head, parts[k]);
    std::string real = RealPath(head);
    if (real.empty()) continue;
    for (size_t k = keep; k < parts.size(); ++k) real = Join(real, parts[k]);
    return real;
  }
  return absolute;
}

// The entry of folder `dir` that `name` (Windows-1252) names: the exact name
// when it exists, else one that differs only in letter case; "" when none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  std::string exact = Utf8FromAnsi(name);
  struct stat st;
  if (lstat(Join(dir, exact).c_str(), &st) == 0) return exact;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return "";
  std::string best;
  while (const dirent* entry = readdir(folder)) {
    std::string on_disk = entry->d_name;
    if (on_disk == "." || on_disk == "..") continue;
    std::string ansi = AnsiFromUtf8(on_disk);
    // A name that Windows-1252 cannot spell has no Windows name to match.
    if (Utf8FromAnsi(ansi) != on_disk) continue;
    if (EqualsIgnoreCase(ansi, name) && (best.empty() || on_disk < best)) best = on_disk;
  }
  closedir(folder);
  return best;
}

// True when `folder` (resolved) holds `path` (resolved) or is it.
bool Holds(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool HasCaseVariant(const std::string& posix_path) {
  size_t slash = posix_path.find_last_of('/');
  if (slash == std::string::npos) return false;
  std::string dir = slash == 0 ? "/" : posix_path.substr(0, slash);
  std::string own = posix_path.substr(slash + 1);
  std::string own_ansi = AnsiFromUtf8(own);
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    std::string on_disk = entry->d_name;
    if (on_disk != own && EqualsIgnoreCase(AnsiFromUtf8(on_disk), own_ansi)) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

WinePaths::WinePaths(std::string prefix) : prefix_(std::move(prefix)) {}

std::string WinePaths::PrefixFromEnvironment() {
  const char* prefix = getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

std::string WinePaths::DriveFolder(char letter) const {
  if (!IsAsciiLetter(letter)) return "";
  char lower = static_cast<char>(letter | 0x20);
  std::string entry = prefix_ + "/dosdevices/" + lower + ":";
  struct stat st;
  if (stat(entry.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? entry : "";
  if (lower == 'z' && lstat(entry.c_str(), &st) != 0) return "/";
  return "";
}

char WinePaths::CurrentDrive() const {
  std::string here = ToWindows(CurrentDirectory());
  return here.empty() ? 'Z' : here[0];
}

bool WinePaths::ToPosix(std::string_view windows_path, std::string* posix_path) const {
  std::string_view path = windows_path;
  if (path.find('\0') != std::string_view::npos) return false;
  std::string base;
  bool relative = false;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return false;  // UNC name
  } else if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    base = DriveFolder(path[0]);
    path.remove_prefix(2);
  } else if (!path.empty() && IsSeparator(path[0])) {
    base = DriveFolder(CurrentDrive());
  } else {
    base = CurrentDirectory();
    relative = true;
  }
  if (base.empty()) return false;

  std::vector<std::string> parts;
  int climbs = SplitNormalized(path, "\\/", &parts);
  if (relative) {
    while (climbs-- > 0) base = Parent(base);
  }

  std::string result = base;
  bool matching = true;  // false once a part did not exist: nothing below it can
  for (const std::string& part : parts) {
    std::string name;
    if (matching) name = FindEntry(result, part);
    if (name.empty()) {
      matching = false;
      name = Utf8FromAnsi(part);
    }
    result = Join(result, name);
  }
  *posix_path = std::move(result);
  return true;
}

std::string WinePaths::ToWindows(std::string_view posix_path) const {
  if (posix_path.empty()) return "";
  std::string absolute(posix_path);
  if (absolute[0] != '/') absolute = Join(CurrentDirectory(), absolute);
  std::string real = Resolved(absolute);

  char letter = 0;
  std::string holder;
  for (char l = 'a'; l <= 'z'; ++l) {
    std::string folder = DriveFolder(l);
    if (folder.empty()) continue;
    std::string real_folder = RealPath(folder);
    if (real_folder.empty() || !Holds(real_folder, real)) continue;
    if (letter == 0 || real_folder.size() > holder.size()) {
      letter = l;
      holder = real_folder;
    }
  }
  std::string rest;
  if (letter == 0) {
    letter = 'z';
    rest = real.substr(1);
  } else if (holder == "/") {
    rest = real.substr(1);
  } else {
    rest = real.size() > holder.size() ? real.substr(holder.size() + 1) : "";
  }
  std::string windows;
  windows += static_cast<char>(letter - 'a' + 'A');
  windows += ":\\";
  for (char c : rest) windows += c == '/' ? '\\' : c;
  return AnsiFromUtf8(windows);
}

}  // namespace zel
