#include "platform/posix_detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zel {
namespace {

// Closes every descriptor above 3. Runs between fork and exec, so it calls
// async-signal-safe functions only.
void CloseDescriptorsAbove3() {
  if (close_range(4, ~0U, 0) == 0) return;
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = 4; fd < max; ++fd) close(fd);
}

// Moves `fd` to a number above the standard descriptors (they are replaced in
// the program's process), keeping close-on-exec.
int AboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// The grandchild, between fork and exec: detaches, then runs the program.
// Reports errno through `report` when exec fails.
[[noreturn]] void RunProgram(const char* program, char* const* argv, int report) {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  // The report pipe becomes descriptor 3 (still closed by exec); all others go.
  if (report != 3 && dup3(report, 3, O_CLOEXEC) == 3) report = 3;
  if (report == 3) CloseDescriptorsAbove3();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &default_action, nullptr);  // fails harmlessly for KILL, STOP
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(program, argv);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& argv) {
  // Everything the children need is prepared before fork: after it, only
  // async-signal-safe calls are made.
  std::vector<char*> argv_pointers;
  for (const std::string& argument : argv)
    argv_pointers.push_back(const_cast<char*>(argument.c_str()));
  argv_pointers.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  report[0] = AboveStandardDescriptors(report[0]);
  report[1] = AboveStandardDescriptors(report[1]);
  if (report[0] < 0 || report[1] < 0) {
    if (report[0] >= 0) close(report[0]);
    if (report[1] >= 0) close(report[1]);
    return false;
  }

  pid_t intermediate = fork();
  if (intermediate < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (intermediate == 0) {
    close(report[0]);
    setsid();
    pid_t program_pid = fork();
    if (program_pid == 0) RunProgram(program.c_str(), argv_pointers.data(), report[1]);
    if (program_pid < 0) {
      int error = errno;
      ssize_t ignored = write(report[1], &error, sizeof error);
      (void)ignored;
    }
    _exit(0);
  }

  close(report[1]);
  int status;
  while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  // The write end closes at exec (success: nothing to read) or when the
  // program's process ends after writing the exec error.
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}

}  // namespace zel
