#include "status/one_second_pass.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"

namespace zel {
namespace {

constexpr int kPollMs = 50;

TEST(OneSecondPassTest, TheMarkIsTheTimeOfDayRoundedHalfToEven) {
  TestPlatform platform;
  platform.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 500000000});
  EXPECT_EQ(PassMark(platform), 36000);
  platform.SetTime(LocalTime{2026, 3, 1, 10, 0, 1, 500000000});
  EXPECT_EQ(PassMark(platform), 36002);
}

TEST(OneSecondPassTest, APassEndsASecondFromItsMark) {
  TestPlatform platform;
  platform.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 400000000});
  WaitOutPass(platform, PassMark(platform), PassMessages::kHold, kPollMs);
  EXPECT_EQ(platform.slept_ms(), 600);
  EXPECT_EQ(platform.Calls(PlatformOp::kPump), 0);
}

TEST(OneSecondPassTest, MessagesAreProcessedBeforeEveryLook) {
  TestPlatform platform;
  platform.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 600000000});  // the mark is 36001
  WaitOutPass(platform, PassMark(platform), PassMessages::kProcess, kPollMs);
  EXPECT_EQ(platform.slept_ms(), 1400);
  EXPECT_EQ(platform.Calls(PlatformOp::kPump), platform.Calls(PlatformOp::kSleep) + 1);
}

TEST(OneSecondPassTest, APassThatIsAlreadyOverDoesNotSleep) {
  TestPlatform platform;
  platform.SetTime(LocalTime{2026, 3, 1, 10, 0, 0, 0});
  WaitOutPass(platform, 0, PassMessages::kHold, kPollMs);
  EXPECT_EQ(platform.slept_ms(), 0);
}

TEST(OneSecondPassTest, APassAcrossMidnightEndsEarly) {
  TestPlatform platform;
  platform.SetTime(LocalTime{2026, 12, 31, 23, 59, 59, 600000000});  // the mark is 86400
  WaitOutPass(platform, PassMark(platform), PassMessages::kHold, kPollMs);
  EXPECT_EQ(platform.slept_ms(), 400);
  EXPECT_EQ(platform.Now().year, 2027);
}

}  // namespace
}  // namespace zel
