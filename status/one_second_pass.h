// The one-second passes that the registry's waits are made of (the wait for a
// program to run, and the wait for the STATUS maintenance to finish).
//
// A pass is marked with the time of day rounded to the whole second, and it is
// over when the time of day is a second or more away from its mark. The
// difference is taken as an absolute value, so a pass that crosses midnight
// (where the time of day falls back to 0) ends early instead of stalling.
#ifndef ZEL_STATUS_ONE_SECOND_PASS_H_
#define ZEL_STATUS_ONE_SECOND_PASS_H_

#include "platform/platform.h"

namespace zel {

// The mark of a pass that starts now.
int PassMark(Platform& platform);

// Whether pending messages are processed while a pass is waited out.
enum class PassMessages {
  kProcess,  // processed before every look at the clock
  kHold,     // left waiting until the caller processes them
};

// Returns once the pass marked `mark` is over, looking at the clock at once and
// then after every pause of `poll_ms`.
void WaitOutPass(Platform& platform, int mark, PassMessages messages, int poll_ms);

}  // namespace zel

#endif  // ZEL_STATUS_ONE_SECOND_PASS_H_
