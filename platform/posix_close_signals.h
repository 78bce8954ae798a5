// Close requests on Linux, where SIGTERM, SIGINT and SIGHUP stand for the
// desktop closing the window.
//
// Once the signals are caught, one only raises two flags: the request, which
// PumpMessages hands to the close handler, and a wake, which cuts short the
// sleep or wait under way, or the next one when none is. A wait takes the
// wake, so each request ends one wait: a loop that leaves the request to a
// later PumpMessages goes on pausing instead of spinning. Handling the
// request clears both.
#ifndef ZEL_PLATFORM_POSIX_CLOSE_SIGNALS_H_
#define ZEL_PLATFORM_POSIX_CLOSE_SIGNALS_H_

#include <functional>

#include "platform/platform.h"

namespace zel {

// Catches the close signals. A signal that the process was started with
// ignored (SIGINT for a job started in the background by a script, SIGHUP
// under nohup) stays ignored, as the one who started it asked.
void CatchCloseSignals();

// Whether a close request waits for the handler.
bool CloseRequested();
// Clears the request and the wake; whether there was a request.
bool TakeCloseRequest();

// Waits until `fd` (-1: none) has input that `take_input` accepts, until
// `bound_ms` milliseconds have passed, or until a close request comes (its
// wake is taken). `take_input` reads what is there and tells whether it
// matters; when it does not, the wait goes on. kChanged stands for input
// accepted.
WakeReason WaitForInputOrClose(int fd, int bound_ms, const std::function<bool()>& take_input);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_CLOSE_SIGNALS_H_
