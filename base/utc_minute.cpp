/*
 * Converts between whole UTC minutes and the numbers and texts that logs and the host use. OLE
 * dates are rounded to the nearest minute and Unix seconds are floored. ADIF and the tools' own
 * text are reshaped into the Cabrillo form and handed to ParseCabrilloMinute, so all three parsers
 * share one validation.
 */
#include "base/utc_minute.h"

#include <cmath>
#include <cstdio>

#include "base/ascii.h"

namespace kvaro {
namespace {

using namespace std::chrono;

constexpr sys_days kOleEpoch = sys_days{year{1899} / December / 30};

// Callers check that every character is a digit before calling.
int Digits(std::string_view s) {
  int value = 0;
  for (const char c : s) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

UtcMinute MinuteOfOleDate(double oleDate) {
  // A day has 1440 minutes, so 1.5 rounds to 2160 minutes, which is 31 December 1899, 12:00.
  return UtcMinute{kOleEpoch} + minutes{std::llround(oleDate * 1440.0)};
}

double OleDateOfMinute(UtcMinute minute) {
  return static_cast<double>((minute - UtcMinute{kOleEpoch}).count()) / 1440.0;
}

UtcMinute MinuteOfUnixSeconds(std::int64_t seconds) {
  // The value is floored rather than truncated, so -30 seconds falls in the minute 23:59 of 31
  // December 1969.
  return floor<minutes>(sys_seconds{std::chrono::seconds{seconds}});
}

std::string MinuteText(UtcMinute minute) {
  const sys_days day = floor<days>(minute);
  const year_month_day ymd{day};
  // Minutes since that day's midnight; flooring to days keeps this in 0..1439 also before 1970.
  const auto inDay = (minute - UtcMinute{day}).count();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(inDay / 60), static_cast<int>(inDay % 60));
  return text;
}

std::optional<UtcMinute> ParseCabrilloMinute(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !AllDigits(date.substr(0, 4)) ||
      !AllDigits(date.substr(5, 2)) || !AllDigits(date.substr(8, 2)) || time.size() != 4 ||
      !AllDigits(time))
    return std::nullopt;
  const year_month_day day{year{Digits(date.substr(0, 4))},
                           month{static_cast<unsigned>(Digits(date.substr(5, 2)))},
                           std::chrono::day{static_cast<unsigned>(Digits(date.substr(8, 2)))}};
  const int h = Digits(time.substr(0, 2)), m = Digits(time.substr(2, 2));
  if (!day.ok() || day.year() < year{1900} || h > 23 || m > 59) return std::nullopt;
  return UtcMinute{sys_days{day}} + hours{h} + minutes{m};
}

std::optional<UtcMinute> ParseAdifMinute(std::string_view date, std::string_view time) {
  // The seconds are only range-checked here, then dropped by passing on the first four digits.
  if (date.size() != 8 || !AllDigits(date) || (time.size() != 4 && time.size() != 6) ||
      !AllDigits(time) || (time.size() == 6 && Digits(time.substr(4, 2)) > 59))
    return std::nullopt;
  const std::string dashed = std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) +
                             "-" + std::string(date.substr(6, 2));
  return ParseCabrilloMinute(dashed, time.substr(0, 4));
}

std::optional<UtcMinute> ParseMinuteText(std::string_view text) {
  // The date must be 10 characters and the time 4, with the single blank between them at position
  // 10.
  if (text.size() != 15 || text[10] != ' ') return std::nullopt;
  return ParseCabrilloMinute(text.substr(0, 10), text.substr(11));
}

}  // namespace kvaro
