// The contest's rule of the deadline, as the checker and the robot apply it.
#pragma once

#include "base/utc_minute.h"

namespace kvaro::contest {

// Whether a log that came in at the minute `received` is late for the
// deadline's minute: one that came in within that minute is in time.
inline bool CameLate(UtcMinute received, UtcMinute deadline) { return received > deadline; }

}  // namespace kvaro::contest
