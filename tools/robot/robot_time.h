// Times as the robot keeps and shows them: seconds since 1970 (UTC), the
// OLE dates of the checker, and "YYYY-MM-DD HH:MM:SS UTC" texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro::robot {

std::int64_t NowUnix();
// The OLE date of the minute the second falls in.
double MinuteOle(std::int64_t unixSeconds);
// "YYYY-MM-DD HH:MM:SS" (UTC), and the ISO form "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcText(std::int64_t unixSeconds);
std::string IsoText(std::int64_t unixSeconds);
// "YYYY-MM-DD HHMM", as Cabrillo writes a minute, of an OLE date.
std::string MinuteText(double ole);
// "YYYY-MM-DD HHMM" (UTC) as an OLE date; nothing when it is none.
std::optional<double> ParseMinute(std::string_view text);

}  // namespace kvaro::robot
