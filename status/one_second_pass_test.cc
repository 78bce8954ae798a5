#include "status/one_second_pass.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/test_platform.h"

namespace zel {
namespace {

constexpr char kWatched[] = "C:\\Cluster\\STATUS";

class OneSecondPassTest : public ::testing::Test {
 protected:
  OneSecondPassTest() : watch_(platform_.WatchFile(kWatched)) {}

  PassEnd Wait(PassMessages messages) {
    return WaitWithinPass(platform_, *watch_, PassMark(platform_), messages);
  }

  TestPlatform platform_;
  std::unique_ptr<FileWatch> watch_;
};

TEST_F(OneSecondPassTest, TheMarkIsTheTimeOfDayRoundedHalfToEven) {
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 500000000});
  EXPECT_EQ(PassMark(platform_), 36000);
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 1, 500000000});
  EXPECT_EQ(PassMark(platform_), 36002);
}

TEST_F(OneSecondPassTest, APassEndsASecondFromItsMark) {
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 400000000});
  EXPECT_EQ(Wait(PassMessages::kHold), PassEnd::kOver);
  EXPECT_EQ(platform_.slept_ms(), 600);
  EXPECT_EQ(platform_.Calls(PlatformOp::kPump), 0);
}

// Messages are processed before every look at the clock, and the wait in
// between wakes for them; it does not poll.
TEST_F(OneSecondPassTest, MessagesAreProcessedBeforeEveryLook) {
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 600000000});  // the mark is 36001
  EXPECT_EQ(Wait(PassMessages::kProcess), PassEnd::kOver);
  EXPECT_EQ(platform_.slept_ms(), 1400);
  EXPECT_EQ(platform_.Calls(PlatformOp::kPump), platform_.Calls(PlatformOp::kWatchWait) + 1);
  EXPECT_LE(platform_.Calls(PlatformOp::kWatchWait), 2);
}

TEST_F(OneSecondPassTest, APassThatIsAlreadyOverDoesNotWait) {
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
  EXPECT_EQ(WaitWithinPass(platform_, *watch_, 0, PassMessages::kHold), PassEnd::kOver);
  EXPECT_EQ(platform_.slept_ms(), 0);
  EXPECT_EQ(platform_.Calls(PlatformOp::kWatchWait), 0);
}

TEST_F(OneSecondPassTest, APassAcrossMidnightEndsEarly) {
  platform_.SetTime(LocalTime{2026, 12, 31, 23, 59, 59, 600000000});  // the mark is 86400
  EXPECT_EQ(Wait(PassMessages::kHold), PassEnd::kOver);
  EXPECT_EQ(platform_.slept_ms(), 400);
  EXPECT_EQ(platform_.Now().year, 2027);
}

TEST_F(OneSecondPassTest, AChangeOfTheFileEndsTheWaitAtOnce) {
  for (PassMessages messages : {PassMessages::kHold, PassMessages::kProcess}) {
    platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
    const int64_t start = platform_.slept_ms();
    platform_.on_sleep = [&] {
      if (platform_.slept_ms() - start == 300) platform_.NoteFileChanged("c:\\cluster\\status");
    };
    EXPECT_EQ(Wait(messages), PassEnd::kChanged);
    EXPECT_EQ(platform_.slept_ms() - start, 300);
  }
  // A change of another file, or one made before the watch was, is none.
  platform_.NoteFileChanged("C:\\Cluster\\Database_IO.log");
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
  platform_.on_sleep = nullptr;
  auto later_watch = platform_.WatchFile(kWatched);
  EXPECT_EQ(WaitWithinPass(platform_, *later_watch, PassMark(platform_), PassMessages::kHold),
            PassEnd::kOver);
}

// A close request ends a wait that holds messages (the caller decides what
// to do), and goes to the close handler in one that processes them.
TEST_F(OneSecondPassTest, ACloseRequestEndsAHeldWaitAndIsHandledInAProcessingOne) {
  int closes = 0;
  platform_.SetCloseHandler([&closes] { ++closes; });
  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
  platform_.on_sleep = [&] {
    if (platform_.slept_ms() == 200) platform_.RequestClose();
  };
  EXPECT_EQ(Wait(PassMessages::kHold), PassEnd::kClosed);
  EXPECT_EQ(platform_.slept_ms(), 200);
  EXPECT_EQ(closes, 0);

  platform_.PumpMessages();  // the request was kept for the handler
  EXPECT_EQ(closes, 1);

  platform_.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
  platform_.on_sleep = [&] {
    if (platform_.slept_ms() == 400) platform_.RequestClose();
  };
  EXPECT_EQ(Wait(PassMessages::kProcess), PassEnd::kOver);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(platform_.slept_ms(), 1200);  // the wait went on to the end of the pass
}

}  // namespace
}  // namespace zel
