#include "platform/posix_wine_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "platform/posix_codepage.h"
#include "platform/posix_folder_names.h"

namespace zel {
namespace {

// "C:" for the drive of a path that starts from one, in upper case.
std::string DriveName(std::string_view windows_path) {
  return {static_cast<char>(windows_path[0] & ~0x20), ':'};
}

// Appends `name` to the folder path `dir`, with one "/" between them.
void AppendName(std::string* dir, std::string_view name) {
  if (dir->empty() || dir->back() != '/') dir->push_back('/');
  dir->append(name);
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

// Splits at each character for which `is_separator` holds, dropping empty
// parts and "."; ".." removes the part before it. Returns how many ".." found
// nothing left to remove.
template <typename IsSeparatorFn>
int SplitNormalized(std::string_view text, IsSeparatorFn is_separator,
                    std::vector<std::string>* parts) {
  int climbs_above = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && !is_separator(text[end])) ++end;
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
  SplitNormalized(
      absolute, [](char c) { return c == '/'; }, &parts);
  for (size_t keep = parts.size(); keep-- > 0;) {
    std::string head = "/";
    for (size_t k = 0; k < keep; ++k) AppendName(&head, parts[k]);
    std::string real = RealPath(head);
    if (real.empty()) continue;
    for (size_t k = keep; k < parts.size(); ++k) AppendName(&real, parts[k]);
    return real;
  }
  return absolute;
}

// The entry of the open folder `folder` that `name` (Windows-1252) names
// when no entry has exactly the name `exact` (its UTF-8 spelling) was found a
// moment ago: one that differs only in letter case, the first in byte order;
// `exact` itself when it has appeared since. "" when none.
std::string FindCaseVariant(FolderNames& folder, const std::string& name,
                            const std::string& exact) {
  std::string best;
  while (const char* entry = folder.Next()) {
    std::string_view on_disk = entry;
    if (on_disk == exact) return exact;
    if (on_disk == "." || on_disk == "..") continue;
    std::string ansi = AnsiFromUtf8(on_disk);
    // A name that Windows-1252 cannot spell has no Windows name to match.
    if (Utf8FromAnsi(ansi) != on_disk) continue;
    if (EqualsIgnoreCase(ansi, name) && (best.empty() || on_disk < best)) best = on_disk;
  }
  return best;
}

// FindCaseVariant on the folder at `dir`; "" when it cannot be read.
std::string FindCaseVariantIn(const std::string& dir, const std::string& name,
                              const std::string& exact) {
  FolderNames folder(dir);
  if (!folder.opened()) return "";
  return FindCaseVariant(folder, name, exact);
}

// The entry of folder `dir` that `name` (Windows-1252) names: the exact name
// when it exists, else one that differs only in letter case; "" when none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  std::string exact = Utf8FromAnsi(name);
  std::string path = dir;
  AppendName(&path, exact);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return exact;
  return FindCaseVariantIn(dir, name, exact);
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
  FolderNames folder(dir);
  while (const char* entry = folder.Next()) {
    std::string_view on_disk = entry;
    if (on_disk != own && EqualsIgnoreCase(AnsiFromUtf8(on_disk), own_ansi)) return true;
  }
  return false;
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
  Drive& drive = drives_[lower - 'a'];
  if (!drive.looked_up) {
    drive.folder = LookUpDrive(lower);
    drive.looked_up = true;
  }
  return drive.folder;
}

std::string WinePaths::LookUpDrive(char lower) const {
  std::string entry = prefix_ + "/dosdevices/" + lower + ":";
  struct stat st;
  if (stat(entry.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? entry : "";
  if (lower == 'z' && lstat(entry.c_str(), &st) != 0) return "/";
  return "";
}

void WinePaths::LookUpAllDrives() const {
  if (all_drives_looked_up_) return;
  all_drives_looked_up_ = true;
  // One reading of the folder tells which letters have an entry; only those
  // need a look of their own.
  FolderNames folder(prefix_ + "/dosdevices");
  if (!folder.opened()) return;  // DriveFolder looks at each letter
  bool listed[26] = {};
  while (const char* name = folder.Next()) {
    if (name[0] >= 'a' && name[0] <= 'z' && name[1] == ':' && name[2] == '\0') {
      listed[name[0] - 'a'] = true;
    }
  }
  for (int i = 0; i < 26; ++i) {
    if (listed[i] || drives_[i].looked_up) continue;
    drives_[i].folder = i == 'z' - 'a' ? "/" : "";
    drives_[i].looked_up = true;
  }
}

const std::string& WinePaths::RealDriveFolder(char lower) const {
  Drive& drive = drives_[lower - 'a'];
  if (!drive.resolved) {
    std::string folder = DriveFolder(lower);
    drive.real_folder = folder.empty() ? "" : RealPath(folder);
    drive.resolved = true;
  }
  return drive.real_folder;
}

char WinePaths::CurrentDrive() const {
  std::string here = ToWindows(CurrentDirectory());
  return here.empty() ? 'Z' : here[0];
}

bool WinePaths::Split(std::string_view windows_path, SplitPath* split) const {
  std::string_view path = windows_path;
  if (path.find('\0') != std::string_view::npos) return false;
  // Under Wine a device name reaches the device (a serial port, the console)
  // in every folder; here it would be a plain file that no Windows program
  // can open. It has no place on Linux.
  if (NamesReservedDevice(path)) return false;
  split->relative = false;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    return false;  // UNC name
  } else if (OnDrive(path)) {
    const char drive = path[0];
    path.remove_prefix(2);
    // "E:STATUS" is relative to the current directory when that is on
    // drive E:, else it starts from E:'s root: a process here has no
    // remembered folder per drive.
    if (!FromDriveRoot(windows_path) && static_cast<char>(drive & ~0x20) == CurrentDrive()) {
      split->base = CurrentDirectory();
      split->relative = true;
    } else {
      split->base = DriveFolder(drive);
    }
  } else if (!path.empty() && IsPathSeparator(path[0])) {
    split->base = DriveFolder(CurrentDrive());
  } else {
    split->base = CurrentDirectory();
    split->relative = true;
  }
  if (split->base.empty()) return false;
  WindowsNames names = SplitWindowsNames(path);
  if (!names.valid) return false;
  if (split->relative && names.climbs_above > 0) {
    // ".." climbs from the current directory, never above its drive's root.
    const std::string here = ToWindows(split->base);  // "C:\Cluster"
    int depth =
        here.size() > 2 ? static_cast<int>(SplitWindowsNames(here.substr(2)).names.size()) : 0;
    for (int climbs = names.climbs_above; climbs > 0 && depth > 0; --climbs, --depth) {
      split->base = Parent(split->base);
    }
  }
  split->parts = std::move(names.names);
  split->folder = names.folder;
  return true;
}

bool WinePaths::MapAsGiven(std::string_view windows_path, Mapped* mapped) const {
  SplitPath split;
  if (!Split(windows_path, &split)) return false;
  mapped->windows = std::string(windows_path);
  mapped->stored = FromDriveRoot(windows_path) ? DriveName(windows_path) : "";
  for (const std::string& part : split.parts) {
    AppendName(&split.base, Utf8FromAnsi(part));
    mapped->stored += '\\';
    mapped->stored += part;
  }
  if (split.parts.empty()) mapped->stored += '\\';
  if (split.folder && !split.parts.empty()) split.base += '/';
  mapped->posix = std::move(split.base);
  return true;
}

const WinePaths::Mapped* WinePaths::MappedOnDrive(std::string_view windows_path) const {
  // A path that starts from a drive's root maps the same way all the time
  // (the drives are looked up once); one relative to the current folder may
  // not.
  if (!FromDriveRoot(windows_path)) return nullptr;
  for (const Mapped& mapped : as_given_) {
    if (!mapped.posix.empty() && mapped.windows == windows_path) return &mapped;
  }
  Mapped& slot = as_given_[next_as_given_];
  if (!MapAsGiven(windows_path, &slot)) {
    slot = Mapped();
    return nullptr;
  }
  next_as_given_ = (next_as_given_ + 1) % as_given_.size();
  return &slot;
}

bool WinePaths::ToPosixAsGiven(std::string_view windows_path, std::string* posix_path) const {
  if (const Mapped* mapped = MappedOnDrive(windows_path)) {
    *posix_path = mapped->posix;
    return true;
  }
  Mapped mapped;
  if (FromDriveRoot(windows_path) || !MapAsGiven(windows_path, &mapped)) return false;
  *posix_path = std::move(mapped.posix);
  return true;
}

bool WinePaths::ToPosix(std::string_view windows_path, std::string* posix_path) const {
  return Map(windows_path, false, posix_path, nullptr);
}

bool WinePaths::Map(std::string_view windows_path, bool missing_as_given, std::string* posix_path,
                    bool* all_found) const {
  if (all_found != nullptr) *all_found = true;
  SplitPath split;
  if (!Split(windows_path, &split)) return false;
  const std::string& base = split.base;
  const std::vector<std::string>& parts = split.parts;
  const size_t n = parts.size();
  // A path that ends with a separator names a folder: its POSIX path keeps
  // a "/" at the end, so that no file is found or made there.
  const char* end = split.folder && n > 0 ? "/" : "";

  // The path with every name as given, and where each name ends in it.
  std::vector<std::string> names(n);
  std::vector<size_t> ends(n);
  std::string exact = base;
  for (size_t i = 0; i < n; ++i) {
    names[i] = Utf8FromAnsi(parts[i]);
    AppendName(&exact, names[i]);
    ends[i] = exact.size();
  }
  // Mostly the path exists as given: then every name matches itself, and one
  // look at the whole path settles it.
  struct stat st;
  if (n == 0 || (!missing_as_given && lstat(exact.c_str(), &st) == 0)) {
    *posix_path = exact + end;
    return true;
  }

  // Else the names match as given up to the longest leading part that exists
  // (`k` names; the part with k + 1 names was just found missing); from there
  // on, name by name. Mostly only the last name is missing and its folder can
  // be read at once. Should the whole path exist after all (the caller's
  // attempt failed for another reason, or it has just been created), the
  // reading finds the name as given.
  auto leading = [&](size_t k) { return exact.substr(0, k == 0 ? base.size() : ends[k - 1]); };
  size_t k = n - 1;
  std::string result = leading(k);
  std::string name;
  if (FolderNames folder(result); folder.opened()) {
    name = FindCaseVariant(folder, parts[k], names[k]);
  } else {
    while (k > 0 && lstat(leading(k).c_str(), &st) != 0) --k;
    result = leading(k);
    name = FindCaseVariantIn(result, parts[k], names[k]);
  }
  // A name that matches nothing is kept as given (a new file gets exactly
  // that name), and nothing below it can match.
  bool matching = !name.empty();
  AppendName(&result, matching ? name : names[k]);
  for (size_t i = k + 1; i < n; ++i) {
    if (matching) {
      name = FindEntry(result, parts[i]);
      matching = !name.empty();
    }
    AppendName(&result, matching ? name : names[i]);
  }
  if (all_found != nullptr) *all_found = matching;
  *posix_path = result + end;
  return true;
}

std::string WinePaths::StoredWindowsPath(std::string_view windows_path) const {
  // A path that exists with every name as given is what the mapping picks,
  // so those names are the ones stored.
  if (const Mapped* mapped = MappedOnDrive(windows_path)) {
    struct stat st;
    if (lstat(mapped->posix.c_str(), &st) == 0) return mapped->stored;
  }
  SplitPath split;
  if (!Split(windows_path, &split)) return "";
  std::string posix;
  if (!Map(windows_path, false, &posix, nullptr)) return "";
  // The Windows spelling of the folder the path starts from.
  std::string stored;
  if (split.relative) {
    stored = ToWindows(split.base);
    if (!stored.empty() && stored.back() == '\\') stored.pop_back();
  } else if (OnDrive(windows_path)) {
    stored = DriveName(windows_path);
  } else {
    stored = std::string(1, CurrentDrive()) + ":";
  }
  // The mapped path is the base followed by the names as found on disk.
  std::vector<std::string> names;
  SplitNormalized(
      std::string_view(posix).substr(split.base.size()), [](char c) { return c == '/'; }, &names);
  // No name: the folder itself; a drive's root is "C:\".
  if (names.empty()) return stored.size() == 2 ? stored + "\\" : stored;
  for (const std::string& name : names) {
    stored += '\\';
    stored += AnsiFromUtf8(name);
  }
  return stored;
}

std::string WinePaths::ToWindows(std::string_view posix_path) const {
  if (posix_path.empty()) return "";
  std::string absolute(posix_path);
  if (absolute[0] != '/') {
    std::string here = CurrentDirectory();
    AppendName(&here, absolute);
    absolute = std::move(here);
  }
  return ToWindowsResolved(Resolved(absolute));
}

std::string WinePaths::ToWindowsResolved(std::string_view real_path) const {
  if (real_path.empty()) return "";
  const std::string real(real_path);
  LookUpAllDrives();
  char letter = 0;
  std::string holder;
  for (char l = 'a'; l <= 'z'; ++l) {
    if (DriveFolder(l).empty()) continue;
    const std::string& real_folder = RealDriveFolder(l);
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
