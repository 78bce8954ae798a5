// The peer's host on Linux: its folder is the Windows path of its program
// file through the Wine prefix; texts meet the system as UTF-8.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <iostream>

#include "tests/peer/ansi_text.h"
#include "tests/peer/peer_host.h"
#include "tests/peer/wine_drives.h"

namespace literal_peer {

// Each argument, the program's name too, goes from UTF-8 to ANSI, so callers get the same
// Windows-1252 texts as on Windows.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(AnsiFromUtf8(argv[i]));
  return arguments;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating NUL, so the returned length bounds the string below; 0 or -1
  // (failure) gives an empty folder.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  std::string program = WindowsPathOf(std::string(buffer, static_cast<size_t>(length)));
  // Cuts at the last backslash: a program at C:\Cluster\peer gives C:\Cluster.
  return program.substr(0, program.rfind('\\'));
}

std::string EnvironmentValue(const std::string& name) {
  // The name goes to the system as UTF-8; an unset variable and one set to "" both give "".
  const char* value = getenv(Utf8FromAnsi(name).c_str());
  return value ? AnsiFromUtf8(value) : "";
}

namespace {

// One clock reading, split into local calendar fields and the nanoseconds those fields drop.
struct LocalTime {
  struct tm fields;
  long nanoseconds;
};

LocalTime Now() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime local{};
  localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

float TimeOfDay() {
  LocalTime now = Now();
  // At 13:05:07.25 this is 47107, and 47107.25 with the fraction; near the day's end a float only
  // keeps steps of about 1/128 second.
  double seconds = now.fields.tm_hour * 3600 + now.fields.tm_min * 60 + now.fields.tm_sec;
  return static_cast<float>(seconds + now.nanoseconds / 1e9);
}

std::string DateAndTime() {
  LocalTime now = Now();
  char text[32];
  strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &now.fields);
  return text;
}

void PauseBriefly() {
  // 0 seconds and 1,000,000 nanoseconds: one millisecond.
  struct timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
}

void PrintText(const std::string& text) { std::cout << Utf8FromAnsi(text) << std::flush; }

bool ReadInputLine(std::string* line) {
  if (!std::getline(std::cin, *line)) return false;
  *line = AnsiFromUtf8(*line);
  return true;
}

}  // namespace literal_peer
