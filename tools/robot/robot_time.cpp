#include "tools/robot/robot_time.h"

#include <chrono>

#include "base/date_text.h"
#include "base/ole_date_time.h"

namespace kvaro::robot {
namespace {

constexpr double kOleOfUnixEpoch = 25569.0;  // 1 January 1970 as an OLE date

std::string Format(double ole, const char* format) {
  return FormatOleDate({ole, COleDateTime::valid}, format);
}

double OleOf(std::int64_t unixSeconds) {
  return kOleOfUnixEpoch + static_cast<double>(unixSeconds) / 86400.0;
}

}  // namespace

std::int64_t NowUnix() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double MinuteOle(std::int64_t unixSeconds) {
  return OleOf(unixSeconds - ((unixSeconds % 60) + 60) % 60);
}

std::string UtcText(std::int64_t unixSeconds) {
  return Format(OleOf(unixSeconds), "%Y-%m-%d %H:%M:%S");
}

std::string IsoText(std::int64_t unixSeconds) {
  return Format(OleOf(unixSeconds), "%Y-%m-%dT%H:%M:%SZ");
}

std::string MinuteText(double ole) { return Format(ole, "%Y-%m-%d %H%M"); }

std::optional<double> ParseMinute(std::string_view text) {
  if (text.size() != 15 || text[10] != ' ') return std::nullopt;
  return ParseCabrilloDateTime(text.substr(0, 10), text.substr(11));
}

}  // namespace kvaro::robot
