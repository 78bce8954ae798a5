// Real processes for the end-to-end tests: start a program with a changed
// environment, wait for it with a generous bound, send it a signal, poll for
// a condition with short sleeps, and see whether it is ready for a signal.
#ifndef ZEL_TESTING_PROCESSES_H_
#define ZEL_TESTING_PROCESSES_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/test_prefix.h"

namespace zel {

// Environment changes for a child: each entry sets a variable, or removes it
// when its value is kUnset.
constexpr char kUnset[] = "\x7f";
using EnvChanges = std::map<std::string, std::string>;

// The environment of a program started on the drives of `drive`: this
// process's, with WINEPREFIX naming its prefix and changed by `env`, as
// "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const TempPrefix& drive, const EnvChanges& env);

// Starts `argv` on the drives of `drive` (WINEPREFIX names its prefix), with
// this process's environment otherwise changed by `env`, standard error going
// to the file `stderr_path` and standard output to `stdout_path` ("":
// inherited). Returns the process id, or -1 when it could not be started.
pid_t StartProgram(const TempPrefix& drive, const std::vector<std::string>& argv,
                   const EnvChanges& env = {}, const std::string& stderr_path = "",
                   const std::string& stdout_path = "");

// Waits until `pid` ends: its exit status, 128 + the signal that ended it,
// or -1 when it still ran after `max_seconds` (it is then killed).
int WaitForExit(pid_t pid, int max_seconds);

// Polls `condition` every 20 ms; false when it still fails after `max_seconds`.
bool WaitUntil(const std::function<bool()>& condition, int max_seconds);

// What /proc tells of a process, for a test that must know it is ready
// before it signals it: whether it catches `signal_number` (its handler is
// installed, so the signal is a request to it, not its end), and whether it
// sleeps (in a wait, a pause or a blocking call). False for a process that is
// gone.
bool Catches(pid_t pid, int signal_number);
bool Asleep(pid_t pid);

// The full path of `program` found through PATH; "" when there is none.
std::string FindInPath(const std::string& program);

// Where the programs under test are built (ZEL_BIN_DIR, set by CTest).
std::string BinDir();

}  // namespace zel

#endif  // ZEL_TESTING_PROCESSES_H_
