/*
 * Starts test children through posix_spawn, with this process's environment plus WINEPREFIX and
 * the caller's changes. Each pid is recorded in a process-wide map, under a mutex, until it is
 * reaped. A gtest listener kills and reaps whatever a test leaves in that map when the test ends.
 * Waits sleep on a pidfd where the kernel offers one, and otherwise poll every 20 ms. A kill walks
 * the /proc children lists so that the whole tree dies. Process state and signal masks are read
 * from /proc stat and status.
 */
#include "testing/processes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace zel {
namespace {

// The children started and not yet reaped, with the program each runs.
struct Children {
  std::mutex mutex;
  std::map<pid_t, std::string> running;
};

Children& Tracked() {
  // A function-local static exists before its first use, even when that use comes from another
  // static initializer.
  static Children children;
  return children;
}

void Track(pid_t pid, const std::string& program) {
  std::lock_guard<std::mutex> hold(Tracked().mutex);
  Tracked().running[pid] = program;
}

void Untrack(pid_t pid) {
  std::lock_guard<std::mutex> hold(Tracked().mutex);
  Tracked().running.erase(pid);
}

std::string ProcFile(pid_t pid, const std::string& name) {
  // For a process that is gone the file does not open and the text is empty, which StateOf and
  // MaskHas read as absent.
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The processes `pid` started, and theirs, as far down as they go.
void AddDescendants(pid_t pid, std::vector<pid_t>* found) {
  std::error_code error;
  // The error_code overload yields no entries for a pid already gone, instead of throwing. Each
  // thread's children file is read, since children are listed per thread.
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream children(task.path() / "children");
    pid_t child;
    while (children >> child) {
      found->push_back(child);
      AddDescendants(child, found);
    }
  }
}

// Kills `pid` and every process below it, all found before any is killed (a
// process whose parent died moves to another parent). A stopped process
// dies too.
void KillTree(pid_t pid) {
  std::vector<pid_t> tree = {pid};
  AddDescendants(pid, &tree);
  // The kill results are ignored; a member may already have ended.
  for (pid_t member : tree) kill(member, SIGKILL);
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z'...), 0 when the
// process is gone. It follows the command name, which is in parentheses and
// may hold any character.
char StateOf(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  // The last ')' is used because the name itself may contain ')': in "7 (a) b) S 1", rfind finds
  // the one after b, and two past it is 'S'.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return 0;
  return stat[name_end + 2];
}

// A bit of a signal mask line ("SigCgt:", "SigPnd:") of /proc/<pid>/status.
bool MaskHas(const std::string& status, const std::string& field, int signal_number) {
  // Searching for "\n" plus the field matches only at the start of a line; the first line of the
  // file is "Name:", never a mask.
  const size_t at = status.find("\n" + field);
  if (at == std::string::npos) return false;
  // The mask is hexadecimal and signal n is bit n-1: SIGTERM (15) is bit 14, which is 0x4000.
  const unsigned long long mask =
      std::strtoull(status.c_str() + at + 1 + field.size(), nullptr, 16);
  return (mask >> (signal_number - 1)) & 1;
}

// Waits until `pid` can be reaped or `deadline` has passed, without
// spinning: through a descriptor of the process where the system has them.
bool WaitReapable(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status) {
#ifdef SYS_pidfd_open
  // The pidfd becomes readable when the process ends, so poll sleeps until then. If the call fails
  // at run time, the code falls through to polling.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    bool ended = false;
    for (;;) {
      // Reaping is tried before each poll, so a child that has already ended is taken at once, and
      // a poll broken by EINTR loops back here.
      const pid_t reaped = waitpid(pid, status, WNOHANG);
      if (reaped == pid) {
        ended = true;
        break;
      }
      // ECHILD, for example when the pid was reaped elsewhere, ends the wait as not reaped.
      if (reaped < 0 && errno != EINTR) break;  // not a child of this process
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      struct pollfd ready = {pidfd, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    }
    close(pidfd);
    return ended;
  }
#endif
  // The fallback gets whole seconds, rounded down, plus one: with 0.7 s left the bound is 1 s.
  // WaitUntil checks its condition before the clock, so even a passed deadline reaps once.
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  bool ended = false;
  WaitUntil(
      [&] {
        const pid_t reaped = waitpid(pid, status, WNOHANG);
        ended = reaped == pid;
        return ended || (reaped < 0 && errno != EINTR);
      },
      static_cast<int>(left.count()) + 1);
  return ended;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // For example, SIGKILL (9) gives 137. A stopped or otherwise reported status gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// At the end of every test: kills and reaps what it left running.
class ChildReaper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override {
    std::map<pid_t, std::string> left;
    {
      std::lock_guard<std::mutex> hold(Tracked().mutex);
      // Swapping the map out under the lock keeps the kills and blocking waits outside the lock,
      // and leaves the map empty for the next test.
      left.swap(Tracked().running);
    }
    for (const auto& [pid, program] : left) {
      int status = 0;
      // A child that ended on its own is reaped here without a report.
      if (waitpid(pid, &status, WNOHANG) == pid) continue;  // it had ended
      std::cerr << test.test_suite_name() << "." << test.name() << " left " << program << " (pid "
                << pid << ") running: killed\n";
      KillTree(pid);
      waitpid(pid, &status, 0);
    }
  }
};

// Runs during static initialization, so the listener is added once per test binary. gtest owns
// appended listeners.
const bool kChildReaperInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ChildReaper);
  return true;
}();

}  // namespace

std::vector<std::string> ChildEnvironment(const TempPrefix& drive, const EnvChanges& env) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t equals = entry.find('=');
    // The map sorts names and keeps the last value for a repeated name. Entries with no '=' are
    // dropped.
    if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // WINEPREFIX is set before the changes, so `env` can still replace it or remove it with kUnset.
  merged["WINEPREFIX"] = drive.prefix();
  for (const auto& [name, value] : env) {
    if (value == kUnset) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : merged) env_texts.push_back(name + "=" + value);
  return env_texts;
}

pid_t StartChild(const TempPrefix& drive, const std::vector<std::string>& argv,
                 const ChildOptions& options) {
  if (argv.empty()) return -1;
  std::vector<std::string> env_texts = ChildEnvironment(drive, options.env);
  std::vector<char*> envp;
  // The pointers point into env_texts and args, which must not change size until posix_spawn has
  // returned.
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdout_fd takes precedence over stdout_path.
  if (options.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdin_fd, 0);
  if (options.stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.stdout_fd, 1);
  } else if (!options.stdout_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!options.stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, options.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!options.working_folder.empty()) {
    // File actions run in the order they were added, so a relative stdout or stderr path is opened
    // from this process's folder, before the chdir.
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  }
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must be a path. It returns an error number instead
  // of setting errno.
  int error = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  Track(pid, argv[0]);
  return pid;
}

pid_t StartProgram(const TempPrefix& drive, const std::vector<std::string>& argv,
                   const EnvChanges& env, const std::string& stderr_path,
                   const std::string& stdout_path) {
  ChildOptions options;
  options.env = env;
  options.stderr_path = stderr_path;
  options.stdout_path = stdout_path;
  return StartChild(drive, argv, options);
}

int WaitForExit(pid_t pid, int max_seconds) {
  if (pid <= 0) return -1;
  int status = 0;
  const bool ended = WaitReapable(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds), &status);
  if (!ended) {
    // A 0 result means the child still runs, so it is killed and then waited for. Otherwise it was
    // reaped just now or is not a child, and nothing is killed.
    if (waitpid(pid, &status, WNOHANG) == 0) {  // still running: hung
      KillTree(pid);
      waitpid(pid, &status, 0);
    }
    // The pid is untracked in every case, so the end-of-test reaper never signals a pid that may
    // have been reused.
    Untrack(pid);
    return -1;
  }
  Untrack(pid);
  return ExitStatusOf(status);
}

void KillChild(pid_t pid) {
  if (pid <= 0) return;
  KillTree(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  Untrack(pid);
}

ProgramResult RunProgram(const TempPrefix& drive, const std::vector<std::string>& argv,
                         const EnvChanges& env, int max_seconds) {
  ProgramResult result;
  int output[2];
  // Both ends are close-on-exec so that the read end does not leak into the child. dup2 onto
  // descriptor 1 does not carry the flag, so the child keeps its output.
  if (pipe2(output, O_CLOEXEC) != 0) return result;
  ChildOptions options;
  options.env = env;
  options.stdout_fd = output[1];
  const pid_t pid = StartChild(drive, argv, options);
  // The write end is closed here so that read sees end of file once the child and its descendants
  // close theirs; otherwise reading would last until the deadline.
  close(output[1]);
  if (pid < 0) {
    close(output[0]);
    return result;
  }
  // Read to the end of its output, within the bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd ready = {output[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    // EINTR retries. A timeout (0) or any other error ends the reading.
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[4096];
    const ssize_t count = read(output[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    result.output.append(buffer, static_cast<size_t>(count));
  }
  close(output[0]);
  // The remaining time in whole seconds, at least 1: with 59.4 s left the wait is 59 s, and once
  // the deadline has passed the wait is 1 s.
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  result.status = WaitForExit(pid, left.count() > 0 ? static_cast<int>(left.count()) : 1);
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, int max_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Catches(pid_t pid, int signal_number) {
  return MaskHas(ProcFile(pid, "status"), "SigCgt:", signal_number);
}

bool SignalPending(pid_t pid, int signal_number) {
  const std::string status = ProcFile(pid, "status");
  // SigPnd is the thread's pending set and ShdPnd the process-wide one; a signal sent to the
  // process waits in the latter.
  return MaskHas(status, "SigPnd:", signal_number) || MaskHas(status, "ShdPnd:", signal_number);
}

// Only 'S', an interruptible sleep, counts; 'D' does not.
bool Asleep(pid_t pid) { return StateOf(pid) == 'S'; }

bool Ended(pid_t pid) {
  const char state = StateOf(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

std::string FindInPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The `<=` also visits an empty entry at the end: with a trailing ':' the candidate is "/" plus
  // the program.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

std::string BinDir() {
  const char* dir = getenv("ZEL_BIN_DIR");
  // When ZEL_BIN_DIR is unset, the result is relative to the current folder.
  return dir ? dir : ".";
}

}  // namespace zel
