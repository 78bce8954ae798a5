// What the peer asks of its host besides files: its own folder as a Windows
// path, environment variables, the clock, a short pause, and its console.
// Texts are ANSI (Windows-1252); on Linux they are converted from and to
// UTF-8 where they meet the system.
#ifndef ZEL_TESTS_PEER_PEER_HOST_H_
#define ZEL_TESTS_PEER_PEER_HOST_H_

#include <string>
#include <vector>

namespace literal_peer {

// The command-line arguments, the program's name first.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder that holds the program file, as a Windows path without a
// trailing "\" ("C:\Cluster").
std::string ProgramFolder();

// An environment variable's value; "" when it is not set.
std::string EnvironmentValue(const std::string& name);

// Seconds since midnight, local time, with fractions, in single precision.
float TimeOfDay();

// The local date and time as MM-DD-YYYY hh:mm:ss.
std::string DateAndTime();

// Gives the processor up for about a millisecond.
void PauseBriefly();

// Writes `text` to standard output and flushes it.
void PrintText(const std::string& text);

// Reads one line from standard input; false at its end.
bool ReadInputLine(std::string* line);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_PEER_HOST_H_
