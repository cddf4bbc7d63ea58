#include "tools/robot/robot_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/date_text.h"

namespace kvaro::robot {
namespace {

constexpr double kOleOfUnixEpoch = 25569.0;  // 1 January 1970 as an OLE date

struct Civil {
  int year;
  unsigned month, day;
  long long seconds;  // of the day
};

Civil CivilOf(std::int64_t unixSeconds) {
  using namespace std::chrono;
  const sys_seconds t{seconds{unixSeconds}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), (t - day).count()};
}

}  // namespace

std::int64_t NowUnix() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double MinuteOle(std::int64_t unixSeconds) {
  const std::int64_t minute = unixSeconds - ((unixSeconds % 60) + 60) % 60;
  return kOleOfUnixEpoch + static_cast<double>(minute) / 86400.0;
}

std::string UtcText(std::int64_t unixSeconds) {
  const Civil c = CivilOf(unixSeconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", c.year, c.month, c.day,
                c.seconds / 3600, c.seconds / 60 % 60, c.seconds % 60);
  return text;
}

std::string IsoText(std::int64_t unixSeconds) {
  std::string text = UtcText(unixSeconds);
  text[10] = 'T';
  return text + "Z";
}

std::string MinuteText(double ole) {
  const auto unixSeconds =
      static_cast<std::int64_t>(std::llround((ole - kOleOfUnixEpoch) * 86400.0 / 60.0)) * 60;
  const std::string text = UtcText(unixSeconds);
  return text.substr(0, 10) + " " + text.substr(11, 2) + text.substr(14, 2);
}

std::optional<double> ParseMinute(std::string_view text) {
  if (text.size() != 15 || text[10] != ' ') return std::nullopt;
  return ParseCabrilloDateTime(text.substr(0, 10), text.substr(11));
}

}  // namespace kvaro::robot
