// Dates and times as logs write them, turned into OLE dates (days since
// 30 December 1899, the fraction the time of day).
#pragma once

#include <optional>
#include <string_view>

namespace kvaro {

// YYYYMMDD as the OLE date of its midnight; nothing when it is not a date
// of the year 1900 or later.
std::optional<double> ParseAdifDate(std::string_view date);

// YYYYMMDD and HHMM or HHMMSS as an OLE date; nothing when either is not a
// date or a time.
std::optional<double> ParseAdifDateTime(std::string_view date, std::string_view time);

}  // namespace kvaro
