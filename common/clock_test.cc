/*
 * Checks the clock helpers against hand-worked values: the fraction text of single-precision times
 * of day, the fixed-width date and time texts, half-to-even rounding, and the day count from 1970
 * with its round trip and a span across midnight.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(FractionTextTest, WritesTheSubSecondPartWithoutLeadingZero) {
  // Every time below is exact in single precision except 0.1f, so each expected text follows from
  // the float itself: 53695.01171875 is 53695 plus 3/256, which uses all 24 significant bits a
  // float holds.
  struct Case {
    float time_of_day;
    const char* expected;
  } cases[] = {
      {53695.0f, ""},  // whole second: nothing
      {0.5f, ".5"},
      {53695.015625f, ".015625"},  // 1/64, exact in single precision
      {53695.01171875f, ".01171875"},
      {0.4296875f, ".4296875"},
      {0.5390625f, ".5390625"},
      {0.1f, ".1"},  // 0.100000001 in single precision: seven digits
      {12.25f, ".25"},
  };
  for (const auto& c : cases) {
    std::string expected = c.expected;
    EXPECT_EQ(FractionText(c.time_of_day), expected) << c.time_of_day;
  }
}

TEST(FractionTextTest, TinyFractionsAreWrittenWithoutExponent) {
  // The fraction 2^-23 is about 1.192093e-07, which "%.7g" writes with an exponent, so
  // FractionText asks for 6 - (-7) = 13 decimals and gives ".0000001192093".
  std::string text = FractionText(1.0f + 1.0f / 8388608.0f);  // 2^-23
  EXPECT_EQ(text.find('e'), std::string::npos) << text;
  EXPECT_EQ(text.rfind(".0000001", 0), 0u) << text;
}

TEST(ClockTextTest, DateAndTimeAreFixedWidthMonthFirst) {
  LocalTime t{2026, 12, 7, 4, 5, 9, 0};
  EXPECT_EQ(DateText(t), "12-07-2026");
  EXPECT_EQ(TimeText(t), "04:05:09");
  LocalTime evening{2027, 1, 31, 23, 59, 59, 0};
  EXPECT_EQ(DateText(evening), "01-31-2027");
  EXPECT_EQ(TimeText(evening), "23:59:59");
}

TEST(ClockTextTest, TimeOfDayCountsSecondsSinceMidnight) {
  EXPECT_FLOAT_EQ(TimeOfDay(LocalTime{2026, 1, 1, 14, 54, 55, 500000000}), 53695.5f);
  EXPECT_FLOAT_EQ(TimeOfDay(LocalTime{2026, 1, 1, 0, 0, 0, 0}), 0.0f);
}

// Of 10.5 and 11.5, only 11.5 goes up, to the even 12. A negative time is rounded as its mirror,
// so -1.5 gives -2, and 86399.5 rounds past the last second of the day to 86400.
TEST(ClockTextTest, MarksRoundHalfToEven) {
  EXPECT_EQ(RoundToEvenSecond(10.5f), 10);
  EXPECT_EQ(RoundToEvenSecond(11.5f), 12);
  EXPECT_EQ(RoundToEvenSecond(11.4f), 11);
  EXPECT_EQ(RoundToEvenSecond(11.6f), 12);
  EXPECT_EQ(RoundToEvenSecond(0.5f), 0);
  EXPECT_EQ(RoundToEvenSecond(86399.5f), 86400);
  EXPECT_EQ(RoundToEvenSecond(-1.5f), -2);
}

TEST(CalendarTest, DaysAndDatesRoundTripAcrossMonthAndLeapBoundaries) {
  struct Case {
    int year, month, day;
    int64_t days;
  } cases[] = {{1970, 1, 1, 0}, {2000, 2, 29, 11016}, {2026, 12, 31, 20818}, {2027, 1, 1, 20819}};
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
    int y = 0, m = 0, d = 0;
    CivilFromDays(c.days, &y, &m, &d);
    // Year, month and day are packed into one number so that a failed round trip prints the whole
    // date at once.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
  }
}

TEST(CalendarTest, AbsoluteTimeRunsOnAcrossMidnight) {
  LocalTime before{2026, 12, 31, 23, 59, 59, 500000000};
  LocalTime after{2027, 1, 1, 0, 0, 1, 0};
  // The whole seconds differ by 2 (86399 on the last day, then 86401 counted from the same
  // midnight), less the 500 ms that before carries.
  EXPECT_EQ(AbsoluteMs(after) - AbsoluteMs(before), 1500);
}

}  // namespace
}  // namespace zel
