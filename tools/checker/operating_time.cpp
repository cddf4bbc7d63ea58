/*
 * Marks which lines of a log fall past the operating hours that its TIME category allows, by
 * cutting the lines in time order into periods at each long pause and spending the allowance
 * period by period.
 */
#include "tools/checker/operating_time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kvaro::checker {

std::vector<bool> PastAllowance(const readers::CabrilloLog& log, int offTimeMinutes) {
  std::vector<bool> past(log.qsos.size(), false);
  const int hours = log.categories.Hours();
  if (hours != 6 && hours != 8 && hours != 12 && hours != 24) return past;
  // The lines by their minute, in time order; lines of one minute in the
  // order of the file.
  struct Line {
    long long minute;
    std::size_t index;
  };
  std::vector<Line> lines;
  for (std::size_t i = 0; i < log.qsos.size(); ++i) {
    if (log.qsos[i].readable()) lines.push_back({MinuteNumber(log.qsos[i].minute()), i});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.minute < b.minute; });
  // With 6 hours, left is 360. A period from minute 0 to 100 leaves 260. The next period runs from
  // 200 to 500: its lines after minute 460 are past the allowance, and left becomes -40, so every
  // later period is past it.
  long long left = static_cast<long long>(hours) * 60;
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t last = first;
    // A pause of exactly offTimeMinutes starts a new period, because the comparison is strict.
    while (last + 1 < lines.size() && lines[last + 1].minute - lines[last].minute < offTimeMinutes)
      ++last;
    const long long start = lines[first].minute;
    for (std::size_t k = first; k <= last; ++k)
      past[lines[k].index] = left <= 0 || lines[k].minute - start > left;
    // A period of a single minute still uses one minute.
    left -= std::max(1LL, lines[last].minute - start);
    first = last + 1;
  }
  return past;
}

}  // namespace kvaro::checker
