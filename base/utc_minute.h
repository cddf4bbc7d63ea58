// A whole minute of UTC, as contest logs give their times: the tools' one
// type of time. The host's OLE dates are turned into minutes and back only
// where the plug-in is called.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro {

using UtcMinute = std::chrono::sys_time<std::chrono::minutes>;

// The minute as a number: minutes since 1 January 1970, for indexes that
// compare numbers.
inline std::int64_t MinuteNumber(UtcMinute minute) { return minute.time_since_epoch().count(); }

// The minute nearest an OLE date (days since 30 December 1899, the fraction
// the time of day), as the plug-in's host hands times over.
UtcMinute MinuteOfOleDate(double oleDate);

// The OLE date of a minute.
double OleDateOfMinute(UtcMinute minute);

// The minute a moment in seconds since 1970 lies in.
UtcMinute MinuteOfUnixSeconds(std::int64_t seconds);

// "YYYY-MM-DD HHMM", as Cabrillo QSO lines and the reports write a minute.
std::string MinuteText(UtcMinute minute);

// "YYYY-MM-DD" and "HHMM" as Cabrillo QSO lines write them; nothing when
// either is no date or time of the years 1900 to 9999.
std::optional<UtcMinute> ParseCabrilloMinute(std::string_view date, std::string_view time);

// "YYYYMMDD" and "HHMM" or "HHMMSS", as ADIF records give QSO_DATE and
// TIME_ON: the minute, its seconds dropped; nothing when either is no date
// or time of the years 1900 to 9999.
std::optional<UtcMinute> ParseAdifMinute(std::string_view date, std::string_view time);

// "YYYY-MM-DD HHMM" (one blank between), as the tools' options and the
// committee's files write a minute; nothing for any other text.
std::optional<UtcMinute> ParseMinuteText(std::string_view text);

}  // namespace kvaro
