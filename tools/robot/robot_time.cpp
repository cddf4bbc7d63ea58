/*
 * Turns seconds since 1970 into UTC texts with std::chrono's calendar types. NowUnix gives the
 * current second, and UtcText and IsoText share one formatter that differs only in the format it
 * is given.
 */
#include "tools/robot/robot_time.h"

#include <chrono>
#include <cstdio>

namespace kvaro::robot {
namespace {

using namespace std::chrono;

std::string Format(std::int64_t unixSeconds, const char* format) {
  const sys_seconds t{seconds{unixSeconds}};
  // floor, not a cast, so a second before 1970 lands on its own day and the time of day stays
  // between 0 and 86399.
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> clock{t - day};
  char text[40];
  std::snprintf(text, sizeof text, format, static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace

std::int64_t NowUnix() {
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string UtcText(std::int64_t unixSeconds) {
  return Format(unixSeconds, "%04d-%02u-%02u %02d:%02d:%02d");
}

std::string IsoText(std::int64_t unixSeconds) {
  return Format(unixSeconds, "%04d-%02u-%02uT%02d:%02d:%02dZ");
}

}  // namespace kvaro::robot
