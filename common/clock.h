// Time texts and the time of day, as the cluster's files write them.
//
// Dates are MM-DD-YYYY and times hh:mm:ss on the 24-hour clock, whatever the
// user's locale. The time of day is a single-precision count of seconds since
// midnight; its fractional part, written with up to seven significant digits
// and no leading zero (".5", ".015625"), ends the time stamps of VEZ entries
// and of the databank I/O log.
#ifndef ZEL_COMMON_CLOCK_H_
#define ZEL_COMMON_CLOCK_H_

#include <cstdint>
#include <string>

namespace zel {

// Local civil date and time, as the desktop clock shows it (the platform's
// Now()).
struct LocalTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
};

// Seconds since midnight with fractions, single precision.
float TimeOfDay(const LocalTime& t);

// "MM-DD-YYYY" and "hh:mm:ss".
std::string DateText(const LocalTime& t);
std::string TimeText(const LocalTime& t);

// The fraction of the second in `time_of_day`: "" on a whole second, else
// ".5", ".015625", ... (at most seven significant digits).
std::string FractionText(float time_of_day);

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar), and
// back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);

// Milliseconds since 1970-01-01 of a local date and time (no time zone
// arithmetic: only differences are used, so waits can span midnight).
int64_t AbsoluteMs(const LocalTime& t);

// Time of day rounded to the nearest whole second, a tie going to the even
// second (the mark of the one-second wait passes).
int RoundToEvenSecond(float time_of_day);

}  // namespace zel

#endif  // ZEL_COMMON_CLOCK_H_
