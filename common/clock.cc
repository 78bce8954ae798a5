#include "common/clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zel {

float TimeOfDay(const LocalTime& t) {
  double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.nanosecond / 1e9;
  return static_cast<float>(seconds);
}

std::string DateText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string TimeText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string FractionText(float time_of_day) {
  float whole = std::floor(time_of_day);
  float fraction = time_of_day - whole;  // exact in single precision
  if (!(fraction > 0.0f)) return "";
  // Seven significant digits in fixed notation; the smallest fraction a
  // time of day can carry (2^-24 s just after midnight) needs 14 decimals.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(fraction));
  if (std::strchr(buf, 'e') != nullptr) {
    // Too small for plain "%g": write it positionally with the same seven
    // significant digits, from the exponent "%g" chose.
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    std::snprintf(buf, sizeof buf, "%.*f", 6 - exponent, static_cast<double>(fraction));
  }
  std::string text(buf);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
  }
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  return text;
}

int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

int64_t AbsoluteMs(const LocalTime& t) {
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return seconds * 1000 + t.nanosecond / 1000000;
}

int RoundToEvenSecond(float time_of_day) {
  // Half-way times go to the even second, as the default rounding mode does;
  // worked out here so that the programs need no math library.
  if (time_of_day < 0.0f) return -RoundToEvenSecond(-time_of_day);
  const double time = time_of_day;
  const int whole = static_cast<int>(time);  // the floor: the time is not negative
  const double rest = time - whole;
  return rest > 0.5 || (rest == 0.5 && whole % 2 != 0) ? whole + 1 : whole;
}

}  // namespace zel
