#include "common/paths.h"

namespace zel {
namespace {

// Compares ASCII letters without regard to case; every other byte as it is.
bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = IsAsciiLetter(a[i]) ? static_cast<char>(a[i] | 0x20) : a[i];
    const char y = IsAsciiLetter(b[i]) ? static_cast<char>(b[i] | 0x20) : b[i];
    if (x != y) return false;
  }
  return true;
}

// A digit of a COM or LPT port: 1 to 9, or the Windows-1252 superscripts
// "¹", "²" and "³", which Windows counts as digits there.
bool IsPortDigit(char c) {
  return (c >= '1' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
}

// The last name of a path as written: what follows its last separator, or
// its drive ("C:LPT1.log").
std::string_view LastNameAsWritten(std::string_view path) {
  if (OnDrive(path)) path.remove_prefix(2);
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

WindowsNames SplitWindowsNames(std::string_view text) {
  WindowsNames out;
  size_t i = 0;
  while (i < text.size()) {
    if (IsPathSeparator(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsPathSeparator(text[end])) ++end;
    std::string name(text.substr(i, end - i));
    const bool before_separator = end < text.size();
    i = end;
    if (name == ".") continue;
    if (name == "..") {
      if (out.names.empty()) {
        ++out.climbs_above;
      } else {
        out.names.pop_back();
      }
      continue;
    }
    if (before_separator && name.back() == '.') name.pop_back();
    out.names.push_back(std::move(name));
  }
  out.folder = !text.empty() && IsPathSeparator(text.back());
  if (!out.folder && !out.names.empty()) {
    std::string& last = out.names.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    if (last.empty()) {
      out.names.pop_back();
      out.folder = true;
    }
  }
  for (const std::string& name : out.names) {
    if (name == "..") out.valid = false;
  }
  return out;
}

bool IsReservedDeviceName(std::string_view name) {
  // The device is named by what comes before the extension (or a ":"), with
  // the spaces at its end dropped: "AUX .txt" and "COM1:" are devices.
  std::string_view base = name.substr(0, name.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsAsciiIgnoreCase(base, device)) return true;
  }
  return base.size() == 4 && IsPortDigit(base[3]) &&
         (EqualsAsciiIgnoreCase(base.substr(0, 3), "COM") ||
          EqualsAsciiIgnoreCase(base.substr(0, 3), "LPT"));
}

bool NamesReservedDevice(std::string_view path) {
  if (path.size() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == '.' &&
      IsPathSeparator(path[3])) {
    return true;
  }
  if (IsReservedDeviceName(LastNameAsWritten(path))) return true;
  // Normalised, another name may end the path ("C:\Cluster\con\."); a path
  // that ends with a separator names a folder.
  std::string_view rest = path;
  if (OnDrive(rest)) rest.remove_prefix(2);
  const WindowsNames split = SplitWindowsNames(rest);
  return !split.folder && !split.names.empty() && IsReservedDeviceName(split.names.back());
}

}  // namespace zel
