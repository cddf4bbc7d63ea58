#include "tools/checker/rules/clocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "tools/program/parallel.h"

namespace kvaro::checker {
namespace {

// A QSO that matches without doubt: one line each way on the band and mode;
// (log, its QSO, partner, difference of the logged minutes, a difference of
// more than 2^30 minutes, two thousand years, counting as that).
struct Clear {
  std::uint32_t log, qso, partner;
  std::int32_t difference;
};

// How far a clear match may be apart to count for a clock at all.
constexpr std::int64_t kMaxClockMinutes = 60;

std::int64_t Median(std::vector<std::int64_t>& values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// The offset that the values show, when enough of them agree: the median,
// if at least `least` of them lie within a minute of it and they are more
// than half; else 0.
int Agreed(std::vector<std::int64_t>& values, std::size_t least) {
  if (values.empty() || values.size() < least) return 0;
  const std::int64_t median = Median(values);
  const std::size_t agree = static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(),
                    [median](std::int64_t v) { return std::llabs(v - median) <= 1; }));
  return agree >= least && 2 * agree > values.size() ? static_cast<int>(median) : 0;
}

class ClockRule {
 public:
  ClockRule(const ContestIndex& index, const CheckOptions& options)
      : index_(index), window_(options.windowMinutes), least_(options.clockMatches) {}

  Clocks Run() {
    const std::size_t logs = index_.logs().size();
    clocks_.offsetMinutes.assign(logs, 0);
    clocks_.clockBlocks.resize(logs);
    clear_ = ClearMatches();
    EstimateOffsets();
    FindClockBlocks();
    return std::move(clocks_);
  }

 private:
  // Taken from the minutes as logged; placed by log, each log's by line.
  std::vector<Clear> ClearMatches() const {
    const auto difference = [](std::int64_t d) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, -(1 << 30), 1 << 30));
    };
    const auto isClear = [](const GroupPair& p) { return p.aEnd - p.a == 1 && p.bEnd - p.b == 1; };
    const std::vector<Entry>& entries = index_.entries();
    const std::size_t logs = index_.logs().size();
    std::vector<std::size_t> start(logs + 1, 0);
    for (const std::vector<GroupPair>& part : index_.GroupPairs()) {
      for (const GroupPair& p : part) {
        if (!isClear(p)) continue;
        ++start[entries[p.a].log + 1];
        ++start[entries[p.b].log + 1];
      }
    }
    for (std::size_t log = 0; log < logs; ++log) start[log + 1] += start[log];
    std::vector<Clear> clear(start.back());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const std::vector<GroupPair>& part : index_.GroupPairs()) {
      for (const GroupPair& p : part) {
        if (!isClear(p)) continue;
        const Entry &x = entries[p.a], &y = entries[p.b];
        clear[next[x.log]++] = {x.log, x.qso, y.log, difference(x.at - y.at)};
        clear[next[y.log]++] = {y.log, y.qso, x.log, difference(y.at - x.at)};
      }
    }
    std::atomic<std::size_t> nextLog{0};
    program::OnEveryCore([&](std::size_t) {
      for (std::size_t log; (log = nextLog++) < logs;) {
        std::sort(clear.begin() + static_cast<std::ptrdiff_t>(start[log]),
                  clear.begin() + static_cast<std::ptrdiff_t>(start[log + 1]),
                  [](const Clear& a, const Clear& b) { return a.qso < b.qso; });
      }
    });
    return clear;
  }

  // A log's offset from its clear matches within an hour, taken twice so
  // that the partners' offsets count.
  void EstimateOffsets() {
    for (int round = 0; round < 2; ++round) {
      std::vector<int> next(index_.logs().size(), 0);
      std::vector<std::int64_t> values;
      for (std::size_t k = 0; k < clear_.size();) {
        const std::uint32_t log = clear_[k].log;
        values.clear();
        for (; k < clear_.size() && clear_[k].log == log; ++k) {
          if (std::llabs(clear_[k].difference) > kMaxClockMinutes) continue;
          values.push_back(clear_[k].difference + clocks_.offsetMinutes[clear_[k].partner]);
        }
        next[log] = Agreed(values, least_);
      }
      clocks_.offsetMinutes = next;
    }
  }

  // Runs of at least kBlockLines clear matches, in the order of the log's
  // lines, whose offset differs from the log's by more than the window and
  // agrees within it among them: a clock that jumped (reset at midnight, a
  // computer swapped) for a block of the log.
  void FindClockBlocks() {
    for (std::size_t k = 0; k < clear_.size();) {
      const std::uint32_t log = clear_[k].log;
      std::size_t end = k;
      while (end < clear_.size() && clear_[end].log == log) ++end;
      const std::int64_t own = clocks_.offsetMinutes[log];
      const auto offsetAt = [&](std::size_t i) {
        return clear_[i].difference + clocks_.offsetMinutes[clear_[i].partner];
      };
      // A run [from, to) of clear matches off the log's clock and agreeing
      // among them; the block reaches to the lines of the matches around it.
      for (std::size_t from = k; from < end;) {
        if (std::llabs(offsetAt(from) - own) <= window_) {
          ++from;
          continue;
        }
        std::size_t to = from + 1;
        while (to < end && std::llabs(offsetAt(to) - offsetAt(from)) <= window_) ++to;
        if (to - from >= kBlockLines) {
          std::vector<std::int64_t> offsets;
          for (std::size_t i = from; i < to; ++i) offsets.push_back(offsetAt(i));
          const int offset = static_cast<int>(Median(offsets));
          // Between the last match on the log's clock and the first on the
          // block's, the clock jumped where the logged times jump most its
          // way; and back where they jump most the other way. Before the
          // first match and after the last, the block reaches to the log's
          // end unless the times jump that way by half the offset or more.
          const std::size_t lines = index_.logs()[log].log.qsos.size();
          const std::int64_t half = (std::llabs(offset - own) + 1) / 2;
          std::size_t first = 0, last = lines - 1;
          if (from > k) {
            first = Jump(log, clear_[from - 1].qso, clear_[from].qso, offset - own).first;
          } else if (const auto [at, by] = Jump(log, 0, clear_[from].qso, offset - own);
                     by >= half) {
            first = at;
          }
          if (to < end) {
            last = Jump(log, clear_[to - 1].qso, clear_[to].qso, own - offset).first - 1;
          } else if (const auto [at, by] = Jump(log, clear_[to - 1].qso, lines - 1, own - offset);
                     by >= half) {
            last = at - 1;
          }
          clocks_.clockBlocks[log].push_back({first, last, offset});
        }
        from = to;
      }
      k = end;
    }
  }

  // The line in (`after`, `upTo`] of the log where the logged time jumps
  // furthest in the direction of `shift`: the first line on the new clock,
  // and how far it jumps that way (none: `upTo` and INT64_MIN).
  std::pair<std::size_t, std::int64_t> Jump(std::uint32_t log, std::size_t after, std::size_t upTo,
                                            std::int64_t shift) const {
    const readers::CabrilloQsos& qsos = index_.logs()[log].log.qsos;
    std::size_t best = upTo;
    std::int64_t most = INT64_MIN;
    std::optional<std::int64_t> previous;
    for (std::size_t j = after; j <= upTo; ++j) {
      if (!qsos[j].readable()) continue;
      const std::int64_t minute = MinuteNumber(qsos[j].minute());
      if (previous) {
        const std::int64_t jump = (minute - *previous) * (shift < 0 ? -1 : 1);
        if (jump > most) {
          most = jump;
          best = j;
        }
      }
      previous = minute;
    }
    return {best, most};
  }

  const ContestIndex& index_;
  const std::int64_t window_;
  const std::size_t least_;
  Clocks clocks_;
  std::vector<Clear> clear_;
};

}  // namespace

Clocks EstimateClocks(const ContestIndex& index, const CheckOptions& options) {
  return ClockRule(index, options).Run();
}

}  // namespace kvaro::checker
