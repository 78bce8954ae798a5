// Starting a program that outlives its starter and holds nothing of it.
//
// The program runs in a session of its own, with standard input, output and
// error on /dev/null, no other file descriptor of the starter, the default
// handling of every signal and no blocked signal. The starter does not wait
// for it: an intermediate process forks it and ends at once, and is reaped
// here, so no zombie stays behind and the program is adopted by init.
#ifndef ZEL_PLATFORM_POSIX_DETACHED_PROCESS_H_
#define ZEL_PLATFORM_POSIX_DETACHED_PROCESS_H_

#include <string>
#include <vector>

namespace zel {

// Runs `program` (a POSIX path) with `argv` (argv[0] included). True once
// the program has replaced the child process; false when it could not be
// started (no such file, not executable, no process left).
bool StartDetached(const std::string& program, const std::vector<std::string>& argv);

}  // namespace zel

#endif  // ZEL_PLATFORM_POSIX_DETACHED_PROCESS_H_
