#include "platform/posix_close_signals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace zel {
namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t close_requested = 0;
volatile sig_atomic_t close_wake = 0;

void OnCloseSignal(int) {
  close_requested = 1;
  close_wake = 1;
}

int64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct timespec Span(int64_t milliseconds) {
  struct timespec span;
  span.tv_sec = static_cast<time_t>(milliseconds / 1000);
  span.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  return span;
}

}  // namespace

void CatchCloseSignals() {
  struct sigaction action = {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kCloseSignals) {
    // Caught at once, and put back when it was ignored: one system call for
    // each signal, where a look first would cost two. (Between the two calls
    // an ignored signal would be a close request: an instant, at start-up.)
    struct sigaction former;
    if (sigaction(signal_number, &action, &former) == 0 && former.sa_handler == SIG_IGN) {
      sigaction(signal_number, &former, nullptr);
    }
  }
}

bool CloseRequested() { return close_requested != 0; }

bool TakeCloseRequest() {
  if (!close_requested) return false;
  close_requested = 0;
  close_wake = 0;
  return true;
}

WakeReason WaitForInputOrClose(int fd, int bound_ms, const std::function<bool()>& take_input) {
  // The wake is looked at while the close signals are held back, and ppoll
  // lets them in only as it starts to wait: a request that comes in between
  // interrupts the wait instead of going unseen until its end.
  sigset_t close_signals, previous;
  sigemptyset(&close_signals);
  for (int signal_number : kCloseSignals) sigaddset(&close_signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &close_signals, &previous);
  const int64_t deadline = MonotonicMs() + (bound_ms > 0 ? bound_ms : 0);
  WakeReason reason = WakeReason::kBound;
  for (;;) {
    if (close_wake) {
      close_wake = 0;
      reason = WakeReason::kCloseRequested;
      break;
    }
    // With the bound gone, the input is still looked at once.
    const int64_t now = MonotonicMs();
    const int64_t left = deadline > now ? deadline - now : 0;
    if (left == 0 && fd < 0) break;
    const struct timespec timeout = Span(left);
    struct pollfd input = {fd, POLLIN, 0};
    const int ready = ppoll(fd >= 0 ? &input : nullptr, fd >= 0 ? 1 : 0, &timeout, &previous);
    if (ready > 0) {
      if (take_input()) {
        reason = WakeReason::kChanged;
        break;
      }
      if (left == 0) break;
      continue;
    }
    if (ready == 0 && left == 0) break;
    if (ready < 0 && errno != EINTR) {
      // Only a lack of kernel memory makes ppoll fail with these arguments:
      // the rest of the bound is slept without the watch and the wake.
      struct timespec rest = timeout;
      while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
      }
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return reason;
}

}  // namespace zel
