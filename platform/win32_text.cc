#include "platform/win32_text.h"

#include <windows.h>

namespace zel {

std::wstring AnsiToWide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int in_size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), in_size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  n = MultiByteToWideChar(CP_ACP, 0, text.data(), in_size, wide.data(), n);
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

std::string WideToAnsi(std::wstring_view text, bool* whole) {
  if (whole != nullptr) *whole = true;
  if (text.empty()) return std::string();
  const int in_size = static_cast<int>(text.size());
  // Code pages that reject WC_NO_BEST_FIT_CHARS (UTF-7/8 as the system code
  // page) get the plain conversion.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(CP_ACP, flags, text.data(), in_size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) {
    flags = 0;
    n = WideCharToMultiByte(CP_ACP, flags, text.data(), in_size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
  }
  std::string ansi(static_cast<size_t>(n), '\0');
  // The UTF-8 code page holds every character and takes no default-character
  // report; the others say whether they used '?'.
  BOOL used_default = FALSE;
  BOOL* report = flags == WC_NO_BEST_FIT_CHARS ? &used_default : nullptr;
  n = WideCharToMultiByte(CP_ACP, flags, text.data(), in_size, ansi.data(), n, nullptr, report);
  if (whole != nullptr) *whole = used_default == FALSE;
  ansi.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return ansi;
}

std::wstring_view ArgumentsAfterProgramPath(std::wstring_view command_line) {
  size_t i = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    // A quoted path ends at the next quote; without one it takes everything.
    size_t close = command_line.find(L'"', 1);
    i = close == std::wstring_view::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && command_line[i] != L' ' && command_line[i] != L'\t') ++i;
  }
  while (i < command_line.size() && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  return command_line.substr(i);
}

}  // namespace zel
