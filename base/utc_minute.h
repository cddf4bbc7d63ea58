// A whole minute of UTC, as contest logs give their times, and its text.
#pragma once

#include <chrono>
#include <string>

namespace kvaro {

using UtcMinute = std::chrono::sys_time<std::chrono::minutes>;

// The minute nearest an OLE date (days since 30 December 1899, the fraction
// the time of day), as the plug-in's host hands times over.
UtcMinute MinuteOfOleDate(double oleDate);

// The OLE date of a minute.
double OleDateOfMinute(UtcMinute minute);

// "YYYY-MM-DD HHMM", as Cabrillo QSO lines and the reports write a minute.
std::string MinuteText(UtcMinute minute);

}  // namespace kvaro
