// The peer's host on Windows: texts in the ANSI code page, as the system's
// ANSI functions and the C runtime's main() give them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "tests/peer/peer_host.h"

namespace literal_peer {

// The C runtime already hands main() its arguments in the ANSI code page, so they are copied as
// they are.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramFolder() {
  wchar_t wide[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, wide, sizeof wide / sizeof wide[0]);
  // 0 means failure; a length that fills the buffer means the path was cut short; both give "".
  if (length == 0 || length >= sizeof wide / sizeof wide[0]) return "";
  // The first call, with no output buffer, only measures the ANSI bytes; passing `length` keeps
  // the terminating NUL out of both calls.
  int size =
      WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string program(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), program.data(), size, nullptr,
                      nullptr);
  return program.substr(0, program.rfind('\\'));
}

std::string EnvironmentValue(const std::string& name) {
  // With no buffer the call returns the size needed, NUL included, so 0 means the variable is not
  // set.
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::string value(size, '\0');
  DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  // On success the call returns the length without the NUL: for "C:\T1" size is 6 and length 5. A
  // result not below `size` leaves the value empty.
  value.resize(length < size ? length : 0);
  return value;
}

float TimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Only milliseconds reach the fraction, so 13:05:07.250 gives 47107.25.
  double seconds = now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
  return static_cast<float>(seconds + now.wMilliseconds / 1000.0);
}

std::string DateAndTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  snprintf(text, sizeof text, "%02u-%02u-%04u %02u:%02u:%02u", now.wMonth, now.wDay, now.wYear,
           now.wHour, now.wMinute, now.wSecond);
  return text;
}

void PauseBriefly() { Sleep(1); }

// The static's initializer runs once, so standard output is switched to binary on the first call
// only.
void PrintText(const std::string& text) {
  // Standard output as bytes: a line ends in "\n" alone, as on Linux.
  static const bool kBinary = _setmode(_fileno(stdout), _O_BINARY) != -1;
  (void)kBinary;
  std::cout << text << std::flush;
}

bool ReadInputLine(std::string* line) {
  if (!std::getline(std::cin, *line)) return false;
  // A CR left before the newline is dropped, so "abc\r\n" reads as "abc".
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace literal_peer
