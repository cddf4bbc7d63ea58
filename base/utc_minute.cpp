#include "base/utc_minute.h"

#include <cmath>
#include <cstdio>

namespace kvaro {
namespace {

using namespace std::chrono;

constexpr sys_days kOleEpoch = sys_days{year{1899} / December / 30};

}  // namespace

UtcMinute MinuteOfOleDate(double oleDate) {
  return UtcMinute{kOleEpoch} + minutes{std::llround(oleDate * 1440.0)};
}

double OleDateOfMinute(UtcMinute minute) {
  return static_cast<double>((minute - UtcMinute{kOleEpoch}).count()) / 1440.0;
}

std::string MinuteText(UtcMinute minute) {
  const sys_days day = floor<days>(minute);
  const year_month_day ymd{day};
  const auto inDay = (minute - UtcMinute{day}).count();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(inDay / 60), static_cast<int>(inDay % 60));
  return text;
}

}  // namespace kvaro
