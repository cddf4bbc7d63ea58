// The contest's rule of the deadline, as the checker and the robot apply it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/utc_minute.h"

namespace kvaro::contest {

// Whether a log that came in at the minute `received` is late for the
// deadline's minute: one that came in within that minute is in time.
inline bool CameLate(UtcMinute received, UtcMinute deadline) { return received > deadline; }

// What is wrong with a deadline for a contest that ends at the minute
// `contestEnd` (when it is known), or nothing: a deadline lies after the
// contest's end, and before the year 2100 (a year such as 9999 is a slip
// of the keyboard, not a deadline).
inline std::optional<std::string> DeadlineProblem(UtcMinute deadline,
                                                  std::optional<UtcMinute> contestEnd) {
  using namespace std::chrono;
  if (deadline >= UtcMinute{sys_days{year{2100} / January / 1}})
    return "The deadline " + MinuteText(deadline) + " lies past the year 2099.";
  if (contestEnd && deadline < *contestEnd)
    return "The deadline " + MinuteText(deadline) + " lies before the contest's end, " +
           MinuteText(*contestEnd) + ".";
  return std::nullopt;
}

}  // namespace kvaro::contest
