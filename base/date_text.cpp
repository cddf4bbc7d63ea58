/*
 * Turns ADIF date and time texts into OLE day numbers. Shape and digits are checked first, then
 * std::chrono validates the calendar, and the time parser builds on the date parser.
 */
#include "base/date_text.h"

#include <chrono>
#include <string>

#include "base/ascii.h"

namespace kvaro {
namespace {

// The number that n digits at `at` write; the caller has checked that they
// are digits.
int Number(std::string_view s, std::size_t at, std::size_t n) {
  int value = 0;
  for (const char c : s.substr(at, n)) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<double> ParseAdifDate(std::string_view date) {
  using namespace std::chrono;
  if (date.size() != 8 || !AllDigits(date)) return std::nullopt;
  const year_month_day day{year{Number(date, 0, 4)},
                           month{static_cast<unsigned>(Number(date, 4, 2))},
                           std::chrono::day{static_cast<unsigned>(Number(date, 6, 2))}};
  // ok() rejects impossible days such as 20230230, which the digit checks alone would pass.
  if (!day.ok() || day.year() < year{1900}) return std::nullopt;
  // Counts whole days from the OLE epoch, so 19000101 gives 2.
  return static_cast<double>((sys_days{day} - sys_days{year{1899} / December / 30}).count());
}

std::optional<double> ParseAdifDateTime(std::string_view date, std::string_view time) {
  const std::optional<double> day = ParseAdifDate(date);
  // A four-digit time counts as second zero.
  if (!day || (time.size() != 4 && time.size() != 6) || !AllDigits(time)) return std::nullopt;
  const int h = Number(time, 0, 2), m = Number(time, 2, 2),
            s = time.size() == 6 ? Number(time, 4, 2) : 0;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  // Adds the time of day as a fraction of a day: 1800 adds 64800 / 86400 = 0.75.
  return *day + (h * 3600 + m * 60 + s) / 86400.0;
}

}  // namespace kvaro
