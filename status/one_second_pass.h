// The one-second passes that the registry's waits are made of (the wait for a
// program to run, and the wait for the STATUS maintenance to finish).
//
// A pass is marked with the time of day rounded to the whole second, and it is
// over when the time of day is a second or more away from its mark. The
// difference is taken as an absolute value, so a pass that crosses midnight
// (where the time of day falls back to 0) ends early instead of stalling.
//
// Within a pass the wait watches the STATUS databank: a change ends it at
// once, so the waiting registry looks at the databank whenever it changes,
// and at the end of every pass besides, where no change is reported.
#ifndef ZEL_STATUS_ONE_SECOND_PASS_H_
#define ZEL_STATUS_ONE_SECOND_PASS_H_

#include "platform/platform.h"

namespace zel {

// The mark of a pass that starts now.
int PassMark(Platform& platform);

// Whether pending messages are processed while a pass is waited out.
enum class PassMessages {
  kProcess,  // processed before every look at the clock, and as they arrive
  kHold,     // left waiting until the caller processes them
};

// How a wait within a pass ended.
enum class PassEnd {
  kOver,     // the pass is over
  kChanged,  // the watched file changed
  kClosed,   // a close request came (only with PassMessages::kHold; with
             // kProcess it goes to the close handler, and the wait goes on)
};

// Waits until the pass marked `mark` is over or `watch` reports a change.
PassEnd WaitWithinPass(Platform& platform, FileWatch& watch, int mark, PassMessages messages);

}  // namespace zel

#endif  // ZEL_STATUS_ONE_SECOND_PASS_H_
