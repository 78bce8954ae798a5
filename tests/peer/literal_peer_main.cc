// literal_peer: a test program that reads and writes databanks the way the
// other programs of the cluster do, so that tests can run our programs
// beside it. It is never installed.
//
// What it does, as those programs do it:
// - A databank is a text file of lines ending in CR LF, 8-bit ANSI text. A
//   line with "=" is an entry: key and value are the trimmed texts before
//   and after the first "="; keys match without regard to letter case, and
//   the first entry of a key counts.
// - A query answers the first entry's value; one whose value is empty is
//   removed from the file.
// - A set writes nothing when the key already holds the value (letter case
//   aside). It appends the entry when the key has none, with no lock. When
//   the key has an entry and the new value fits in the old one's width, it
//   overwrites the old value in place, padded with spaces, writing only the
//   bytes that differ, with no lock. Otherwise, and to remove a key, it
//   rewrites the whole file: it waits while the databank's swap file
//   "DSP.<folder>.<file>.TMP" in the temporary folder exists (removing it,
//   with a line in Database_IO.log, once it has waited longer than the
//   time-out), moves the databank onto the swap file, copies the lines it
//   keeps into a new file (dropping blank lines, lines beginning with "=",
//   entries whose text ends with "=", and every entry of the key), appends
//   the new entry and deletes the swap file. No fsync, no other lock, and a
//   step that fails is skipped.
// - The swap file's <folder> is the last folder name of the databank's name
//   as given ("Root" when it has none, and for "C:\FileLoc"); its <file> is
//   the name, in its letter case on disk, of the file that the name as given
//   finds from the current folder ("" when none).
// - The temporary folder is "Temporary path" in "C:\FileLoc"; when that is
//   missing it is ZEL, TEMP, TMP or the program's folder, stored there. A
//   databank name without ":" lies in the program's folder.
// - Names are Windows paths, texts Windows-1252. On Windows they go to the
//   system's ANSI functions as given; on Linux they are mapped through the
//   Wine prefix as Wine maps them (wine_drives.h), and arguments and output
//   are UTF-8. Each run is one operation; nothing is kept between runs.
//
// Usage (exit status 0 when the operation ran, 2 for wrong usage):
//   literal_peer [--stop-at STEP]... [--swap-timeout-ms N] query NAME KEY
//   literal_peer [--stop-at STEP]... [--swap-timeout-ms N] set NAME KEY VALUE
//   literal_peer [--stop-at STEP]... [--swap-timeout-ms N] remove NAME KEY
// A query prints the value and a newline. --swap-timeout-ms sets the swap
// file's time-out in milliseconds (7000 by default). --stop-at, given once
// for each step, holds the run there (stop_points.h): waiting (a swap file was found; the wait has
// begun), swap-free (the swap path is free), moved (the databank moved onto its swap file), created
// (the new, empty databank made), line:N (N kept lines written), rebuilt (all kept lines written,
// both files closed), entry (the new entry appended), appending (before an append), inscribing
// (before an inscription's first byte).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/peer/peer_host.h"
#include "tests/peer/peer_store.h"
#include "tests/peer/stop_points.h"

namespace literal_peer {
namespace {

int Usage() {
  std::cerr << "usage: literal_peer [--stop-at STEP]... [--swap-timeout-ms N] query NAME KEY\n"
               "       literal_peer [--stop-at STEP]... [--swap-timeout-ms N] set NAME KEY VALUE\n"
               "       literal_peer [--stop-at STEP]... [--swap-timeout-ms N] remove NAME KEY\n"
               "STEP: waiting, swap-free, moved, created, line:N, rebuilt, entry, appending, "
               "inscribing\n";
  return 2;
}

bool ParseMilliseconds(const std::string& text, float* seconds) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *seconds = std::atoi(text.c_str()) / 1000.0f;
  return true;
}

int Run(const std::vector<std::string>& args) {
  PeerStore store;
  size_t next = 1;
  while (next < args.size() && args[next].compare(0, 2, "--") == 0) {
    if (next + 1 >= args.size()) return Usage();
    const std::string& option = args[next];
    const std::string& argument = args[next + 1];
    if (option == "--stop-at" && IsStep(argument)) {
      HoldAt(argument);
    } else if (option != "--swap-timeout-ms" ||
               !ParseMilliseconds(argument, &store.swap_timeout_seconds)) {
      return Usage();
    }
    next += 2;
  }
  if (next >= args.size()) return Usage();
  const std::string& command = args[next];
  std::vector<std::string> operands(args.begin() + next + 1, args.end());
  if (command == "query" && operands.size() == 2) {
    PrintText(Query(store, operands[0], operands[1]) + "\n");
  } else if (command == "set" && operands.size() == 3) {
    Set(store, operands[0], operands[1], operands[2]);
  } else if (command == "remove" && operands.size() == 2) {
    RemoveEntry(store, operands[0], operands[1]);
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace
}  // namespace literal_peer

int main(int argc, char** argv) {
  return literal_peer::Run(literal_peer::ProgramArguments(argc, argv));
}
