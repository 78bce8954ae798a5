// Real processes for the end-to-end tests: start a program with a changed
// environment, wait for it with a generous bound, run it to its end with its
// output, send it a signal, poll for a condition with short sleeps, and see
// whether it is ready for a signal.
//
// Every child started here is tracked until it is reaped (WaitForExit,
// KillChild). When a test ends, whatever it started that still runs is
// killed, together with the processes of its process group (each child gets
// one of its own: a program under strace goes with its tracer), and reaped,
// so that a failed assertion leaves no stopped zel-bank holding a lock and no
// kesta waiting for ZELC behind it. Reap a child only through these
// functions: a pid reaped elsewhere could be given to another process, which
// the guard would then kill.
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

// How long a test lets a program run before it takes it for hung, in seconds.
constexpr int kChildBoundSeconds = 60;

// The environment of a program started on the drives of `drive`: this
// process's, with WINEPREFIX naming its prefix and changed by `env`, as
// "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const TempPrefix& drive, const EnvChanges& env);

// How a child is started, besides its arguments.
struct ChildOptions {
  EnvChanges env;
  // Files its standard output and error go to ("": this process's).
  std::string stdout_path;
  std::string stderr_path;
  // Descriptors it gets as standard input and output instead (-1: none).
  int stdin_fd = -1;
  int stdout_fd = -1;
  // The host folder it starts in ("": this process's).
  std::string working_folder;
};

// Starts `argv` (argv[0] a host path) on the drives of `drive` (WINEPREFIX
// names its prefix), tracked. Returns the process id, or -1 when it could
// not be started.
pid_t StartChild(const TempPrefix& drive, const std::vector<std::string>& argv,
                 const ChildOptions& options = {});

// StartChild with `env`, standard error going to the file `stderr_path` and
// standard output to `stdout_path` ("": inherited).
pid_t StartProgram(const TempPrefix& drive, const std::vector<std::string>& argv,
                   const EnvChanges& env = {}, const std::string& stderr_path = "",
                   const std::string& stdout_path = "");

// Waits until `pid` ends and reaps it: its exit status, 128 + the signal that
// ended it, or -1 when it still ran after `max_seconds` (it is then killed).
int WaitForExit(pid_t pid, int max_seconds);

// Kills a child where it stands (SIGKILL, with its process group) and reaps
// it.
void KillChild(pid_t pid);

// What a program run to its end left.
struct ProgramResult {
  int status = -1;     // as WaitForExit tells it; -1 also when it could not start
  std::string output;  // its standard output
};

// Runs `argv` to its end (at most `max_seconds`), its standard output read.
ProgramResult RunProgram(const TempPrefix& drive, const std::vector<std::string>& argv,
                         const EnvChanges& env = {}, int max_seconds = kChildBoundSeconds);

// Polls `condition` every 20 ms; false when it still fails after `max_seconds`.
bool WaitUntil(const std::function<bool()>& condition, int max_seconds);

// What /proc tells of a process, for a test that must know it is ready
// before it signals it: whether it catches `signal_number` (its handler is
// installed, so the signal is a request to it, not its end), whether a
// signal sent to it waits to be taken (blocked, or not yet delivered), and
// whether it sleeps (in a wait, a pause or a blocking call). False for a
// process that is gone. Ended: it has ended (a zombie not yet reaped) or is
// gone.
bool Catches(pid_t pid, int signal_number);
bool SignalPending(pid_t pid, int signal_number);
bool Asleep(pid_t pid);
bool Ended(pid_t pid);

// The full path of `program` found through PATH; "" when there is none.
std::string FindInPath(const std::string& program);

// Where the programs under test are built (ZEL_BIN_DIR, set by CTest).
std::string BinDir();

}  // namespace zel

#endif  // ZEL_TESTING_PROCESSES_H_
