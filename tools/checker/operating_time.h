// The operating-time rule of a log whose TIME category limits its hours
// (6, 8, 12 or 24): only the QSOs within the allowance count.
#pragma once

#include <vector>

#include "tools/readers/cabrillo_reader.h"

namespace kvaro::checker {

// The off-time that separates two operating periods by default, in minutes,
// as the CQ contests' rules have it.
inline constexpr int kDefaultOffTimeMinutes = 60;

// For each of the log's QSOs, whether it lies past the allowance of the
// log's TIME category; all false for a log of no 6-, 8-, 12- or 24-HOURS
// category. The readable QSO and X-QSO lines in time order make operating
// periods, a new one after a pause of at least `offTimeMinutes` between two
// lines; a period lasts from its first line's minute to its last one's, at
// least one minute. The periods use up the allowance in time order: a period
// that begins with allowance left keeps its lines up to that many minutes
// after its start, and every line after them, and every later period, is
// past it. Lines that could not be read are never past it.
std::vector<bool> PastAllowance(const readers::CabrilloLog& log, int offTimeMinutes);

}  // namespace kvaro::checker
