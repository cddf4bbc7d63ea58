// Times as the robot keeps and shows them: seconds since 1970 (UTC), and
// "YYYY-MM-DD HH:MM:SS UTC" texts. Minutes are the tools' UtcMinute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro::robot {

std::int64_t NowUnix();
// "YYYY-MM-DD HH:MM:SS" (UTC), and the ISO form "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcText(std::int64_t unixSeconds);
std::string IsoText(std::int64_t unixSeconds);

}  // namespace kvaro::robot
