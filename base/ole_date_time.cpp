#include "base/ole_date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kvaro {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr sys_days kOleEpoch = sys_days{std::chrono::year{1899} / 12 / 30};
constexpr long long kSecondsPerDay = 86400;

bool InRange(double v) { return std::isfinite(v) && v >= kOleDateMin && v <= kOleDateMax; }

// An OLE date counts whole days from the epoch, and its fraction is the time
// of day also before the epoch: -1.25 is 29 December 1899, 06:00. The result
// is the calendar day and the second of that day, rounded to the nearest second.
struct CalendarSecond {
  sys_days day;
  long long secondOfDay;
};

CalendarSecond SplitRounded(double v) {
  const double wholeDays = std::trunc(v);
  const double fraction = std::fabs(v - wholeDays);
  long long second = std::llround(fraction * kSecondsPerDay);
  sys_days day = kOleEpoch + days{static_cast<long long>(wholeDays)};
  if (second >= kSecondsPerDay) {
    second -= kSecondsPerDay;
    day += days{1};
  }
  return {day, second};
}

// The calendar fields of one second.
struct Fields {
  int year, month, day, hour, minute, second, weekday, yearDay;
};

Fields ToFields(const CalendarSecond& cs) {
  const year_month_day ymd{cs.day};
  const sys_days yearStart = sys_days{ymd.year() / 1 / 1};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(cs.secondOfDay / 3600),
          static_cast<int>(cs.secondOfDay / 60 % 60),
          static_cast<int>(cs.secondOfDay % 60),
          static_cast<int>(std::chrono::weekday{cs.day}.c_encoding()),
          static_cast<int>((cs.day - yearStart).count()) + 1};
}

constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// `value` in decimal, filled with zeros to `digits`.
void AppendNumber(std::string& out, int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  out += text;
}

// The conversions of strftime in the "C" locale that a date text needs, made
// here so that every build writes the same text: C libraries differ, glibc's
// %Y writes the year 500 as "500" where a date needs "0500". Any other
// character, and a conversion not listed, is copied as it stands.
std::string FormatOleFields(const Fields& f, const char* format) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'Y':
        AppendNumber(out, f.year, 4);
        break;
      case 'y':
        AppendNumber(out, f.year % 100, 2);
        break;
      case 'm':
        AppendNumber(out, f.month, 2);
        break;
      case 'd':
        AppendNumber(out, f.day, 2);
        break;
      case 'j':
        AppendNumber(out, f.yearDay, 3);
        break;
      case 'H':
        AppendNumber(out, f.hour, 2);
        break;
      case 'I':
        AppendNumber(out, (f.hour + 11) % 12 + 1, 2);
        break;
      case 'M':
        AppendNumber(out, f.minute, 2);
        break;
      case 'S':
        AppendNumber(out, f.second, 2);
        break;
      case 'p':
        out += f.hour < 12 ? "AM" : "PM";
        break;
      case 'w':
        AppendNumber(out, f.weekday, 1);
        break;
      case 'A':
        out += kWeekdays[f.weekday];
        break;
      case 'a':
        out.append(kWeekdays[f.weekday], 3);
        break;
      case 'B':
        out += kMonths[f.month - 1];
        break;
      case 'b':
        out.append(kMonths[f.month - 1], 3);
        break;
      case '%':
        out += '%';
        break;
      default:
        out.append(p - 1, 2);
        break;
    }
  }
  return out;
}

}  // namespace

std::string FormatOleDate(const COleDateTime& date, const char* strftimeFormat) {
  if (date.status != COleDateTime::valid || !InRange(date.value) || strftimeFormat == nullptr)
    return {};
  return FormatOleFields(ToFields(SplitRounded(date.value)), strftimeFormat);
}

std::string FormatOleDateDayFirst(double oleDate) {
  if (!InRange(oleDate)) return {};
  const bool dateOmitted = std::trunc(oleDate) == 0.0;
  // A value of exactly 0 would omit both; it is shown as the time of day.
  const bool timeOmitted = oleDate - std::trunc(oleDate) == 0.0 && !dateOmitted;
  const Fields f = ToFields(SplitRounded(oleDate));
  std::string out;
  if (!dateOmitted) out = FormatOleFields(f, "%d.%m.%Y");
  if (!timeOmitted) {
    if (!out.empty()) out += ' ';
    out += FormatOleFields(f, "%H:%M:%S");
  }
  return out;
}

}  // namespace kvaro
