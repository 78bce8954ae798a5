/*
 * Installs a copy of the literal_peer helper on drive C and runs it as a child, with a socket as
 * its input and a pipe as its output. A test reads its output lines until a "STOPPED <step>" line,
 * then sends "go" so it continues; other lines collect as output. WaitForExit closes the input,
 * drains the remaining output and then reaps the child with what is left of the deadline, while
 * Kill records 128 + SIGKILL as the status.
 */
#include "testing/peer_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace zel {

namespace fs = std::filesystem;

namespace {

std::chrono::steady_clock::time_point After(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

}  // namespace

std::string InstallPeer(const TempPrefix& drive, const std::string& windows_program) {
  fs::path target = drive.HostPath(windows_program);
  // An existing copy is kept, so several peers on one drive share one installed file.
  if (!fs::exists(target)) {
    fs::create_directories(target.parent_path());
    fs::copy_file(BinDir() + "/literal_peer", target);
  }
  return target.string();
}

PeerProcess::PeerProcess(const TempPrefix& drive, const std::vector<std::string>& args,
                         const PeerOptions& options)
    : holds_(!options.stop_at.empty()) {
  // argv is the host path of the copy, then the stop steps, the optional swap time-out, then the
  // caller's arguments.
  std::vector<std::string> argv = {InstallPeer(drive, options.program)};
  for (const std::string& step : options.stop_at) {
    argv.insert(argv.end(), {"--stop-at", step});
  }
  if (options.swap_timeout_ms >= 0) {
    argv.insert(argv.end(), {"--swap-timeout-ms", std::to_string(options.swap_timeout_ms)});
  }
  argv.insert(argv.end(), args.begin(), args.end());
  std::string folder = options.working_folder;
  // With no working folder the program's own folder is used: "C:\Cluster\X.exe" runs in
  // "C:\Cluster".
  if (folder.empty()) folder = options.program.substr(0, options.program.rfind('\\'));
  std::string host_folder = drive.HostPath(folder);

  // Its input is a socket, so that writing to it after it ended cannot
  // raise SIGPIPE here (send with MSG_NOSIGNAL); its output a pipe.
  int input[2];
  int output[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    ADD_FAILURE() << "socketpair failed";
    return;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    close(input[0]);
    close(input[1]);
    return;
  }
  ChildOptions child;
  child.env = options.env;
  child.stdin_fd = input[1];
  child.stdout_fd = output[1];
  child.working_folder = host_folder;
  pid_ = StartChild(drive, argv, child);
  // Closing the child's ends here lets the output pipe report end of file once the child exits,
  // and lets the child see its input end when CloseInput runs.
  close(input[1]);
  close(output[1]);
  input_ = input[0];
  output_fd_ = output[0];
  if (pid_ < 0) ADD_FAILURE() << "cannot start " << argv[0] << " in " << host_folder;
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0 && !reaped_) Kill();
  CloseInput();
  if (output_fd_ >= 0) close(output_fd_);
}

bool PeerProcess::ReadLine(std::string* line, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      *line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return true;
    }
    if (output_fd_ < 0) return false;
    // The time left is recomputed each round, so EINTR retries and partial reads all stop at the
    // one deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd ready = {output_fd_, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char buffer[4096];
    ssize_t count = read(output_fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // End of file or a read error closes the pipe; the loop then hands out any complete buffered
    // line and after that returns false.
    if (count <= 0) {
      close(output_fd_);
      output_fd_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(count));
  }
}

bool PeerProcess::WaitForStop(const std::string& step, int max_seconds) {
  std::string line;
  auto deadline = After(max_seconds);
  while (ReadLine(&line, deadline)) {
    // The first STOPPED line decides: a different step returns false instead of waiting for the
    // wanted one.
    if (line.rfind("STOPPED ", 0) == 0) return line == "STOPPED " + step;
    output_ += line + "\n";
  }
  return false;
}

void PeerProcess::Continue() {
  // MSG_NOSIGNAL keeps a send to an exited child from raising SIGPIPE; the result is not checked.
  if (input_ >= 0) send(input_, "go\n", 3, MSG_NOSIGNAL);
}

void PeerProcess::Kill() {
  if (pid_ <= 0 || reaped_) return;
  KillChild(pid_);
  reaped_ = true;
  status_ = 128 + SIGKILL;
}

void PeerProcess::CloseInput() {
  if (input_ < 0) return;
  close(input_);
  input_ = -1;
}

int PeerProcess::WaitForExit(int max_seconds) {
  if (pid_ <= 0) return -1;
  if (reaped_) return status_;
  auto deadline = After(max_seconds);
  CloseInput();
  std::string line;
  while (ReadLine(&line, deadline)) {
    // When stop steps were given, STOPPED lines are left out of the output; otherwise every line
    // is kept.
    if (!(holds_ && line.rfind("STOPPED ", 0) == 0)) output_ += line + "\n";
  }
  output_ += pending_;  // a last line without "\n"
  pending_.clear();
  auto left =
      std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  // At least one second is granted for the reap, even when reading used up the deadline.
  status_ = zel::WaitForExit(pid_, left.count() > 0 ? static_cast<int>(left.count()) : 1);
  reaped_ = true;
  return status_;
}

PeerResult RunPeer(const TempPrefix& drive, const std::vector<std::string>& args,
                   const PeerOptions& options) {
  // The destructor kills the peer only when it was started and not yet reaped, and WaitForExit
  // reaps a started one.
  PeerProcess peer(drive, args, options);
  PeerResult result;
  result.status = peer.WaitForExit();
  result.output = peer.Output();
  return result;
}

}  // namespace zel
