// Steps of a run at which a test may hold the peer, to look at the files
// then or to kill it there as a crash. At a step it was asked to hold at,
// the peer prints "STOPPED <step>" and a newline, and waits for one line on
// its standard input ("go"; any line will do) or the end of it before it
// goes on. A step is a place in the run: it is reached when the run passes
// it, whether or not the operation before it worked.
#ifndef ZEL_TESTS_PEER_STOP_POINTS_H_
#define ZEL_TESTS_PEER_STOP_POINTS_H_

#include <string>

namespace literal_peer {

// Whether `step` names a step: waiting, swap-free, moved, created, line:N
// (N from 1), rebuilt, entry, appending or inscribing.
bool IsStep(const std::string& step);

// Asks the run to hold at `step`.
void HoldAt(const std::string& step);

// The run has reached `step`: holds there when asked to.
void Reached(const std::string& step);

}  // namespace literal_peer

#endif  // ZEL_TESTS_PEER_STOP_POINTS_H_
