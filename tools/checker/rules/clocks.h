// Each log's clock against the others': an offset for the whole log, and
// blocks of lines whose clock jumped. A clock is moved only on evidence:
// CheckOptions::clockMatches QSOs that match without doubt (one line each
// way on the band and mode), more than half of them agreeing within a
// minute; with fewer, the log keeps its own clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/checker/rules/contest_index.h"

namespace kvaro::checker {

// The fewest lines of a clock block.
inline constexpr std::size_t kBlockLines = 4;

struct Clocks {
  std::vector<int> offsetMinutes;                    // [log]: its clock against the others'
  std::vector<std::vector<ClockBlock>> clockBlocks;  // [log]: its blocks of another clock

  // The offset of one line: its block's, or its log's.
  int OffsetOf(std::uint32_t log, std::uint32_t qso) const {
    for (const ClockBlock& b : clockBlocks[log]) {
      if (qso >= b.firstQso && qso <= b.lastQso) return b.offsetMinutes;
    }
    return offsetMinutes[log];
  }
  // The line's minute with its clock corrected.
  std::int64_t Corrected(const Entry& e) const { return e.at - OffsetOf(e.log, e.qso); }
};

Clocks EstimateClocks(const ContestIndex& index, const CheckOptions& options);

}  // namespace kvaro::checker
