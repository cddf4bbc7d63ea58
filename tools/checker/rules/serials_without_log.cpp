// The serial numbers of a station that sent no log, as the logs that worked
// it copied them.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <tuple>

#include "tools/checker/rules/rules.h"

namespace kvaro::checker {
namespace {

// Which of the serials form the longest run that grows.
std::vector<bool> GrowingRun(const std::vector<long>& serials) {
  const std::size_t n = serials.size();
  std::vector<std::size_t> parent(n, n), tailIndex;
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = std::lower_bound(
        tailIndex.begin(), tailIndex.end(), serials[i],
        [&serials](std::size_t index, long value) { return serials[index] < value; });
    const std::size_t length = static_cast<std::size_t>(at - tailIndex.begin());
    if (length > 0) parent[i] = tailIndex[length - 1];
    if (at == tailIndex.end()) {
      tailIndex.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<bool> kept(n, false);
  for (std::size_t i = tailIndex.empty() ? n : tailIndex.back(); i < n; i = parent[i])
    kept[i] = true;
  return kept;
}

// The serial that the station most likely sent where `logged` was copied,
// between `low` and `high` (either may be open): the logged one off by one
// or with two neighbouring digits swapped, when that fits, else the middle,
// or next to the one bound.
long Expected(long logged, long low, long high) {
  std::vector<long> near = {logged - 1, logged + 1};
  const std::string digits = std::to_string(logged);
  for (std::size_t k = 0; k + 1 < digits.size(); ++k) {
    std::string swapped = digits;
    std::swap(swapped[k], swapped[k + 1]);
    near.push_back(std::atol(swapped.c_str()));
  }
  for (long candidate : near) {
    if (candidate >= low && candidate <= high && candidate > 0) return candidate;
  }
  if (low == LONG_MIN) return std::max(1L, high - 1);
  if (high == LONG_MAX) return low + 1;
  return low + (high - low) / 2;
}

// One line that worked a station without a log: its entry, corrected
// minute and the serial it received.
struct Copied {
  std::uint32_t call;
  std::int64_t at;
  long serial;
  const Entry* entry;
};

}  // namespace

void CheckSerialsOfStationsWithoutLog(const ContestIndex& index, const Clocks& clocks,
                                      const CheckOptions& options, Judgement& judgement) {
  const std::int64_t window = options.windowMinutes;
  // Over every open line that worked such a station, in corrected time order
  // (in one minute by serial).
  std::vector<Copied> open;
  for (const Entry& e : index.entries()) {
    if (index.LogOf(e.call) >= 0 || !judgement.Open(e)) continue;
    const std::optional<long> serial = SerialOf(index.Qso(e).rcvdExch());
    if (!serial) continue;
    open.push_back({e.call, clocks.Corrected(e), *serial, &e});
  }
  std::sort(open.begin(), open.end(), [](const Copied& a, const Copied& b) {
    return std::tie(a.call, a.at, a.serial) < std::tie(b.call, b.at, b.serial);
  });
  std::vector<long> serials;
  for (std::size_t g = 0; g < open.size();) {
    std::size_t end = g;
    while (end < open.size() && open[end].call == open[g].call) ++end;
    const std::size_t count = end - g;
    if (count >= 3) {
      serials.clear();
      for (std::size_t k = g; k < end; ++k) serials.push_back(open[k].serial);
      const std::vector<bool> kept = GrowingRun(serials);
      std::vector<std::size_t> run;  // the kept lines, in time order; their serials grow
      for (std::size_t i = 0; i < count; ++i) {
        if (kept[i]) run.push_back(i);
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (kept[i]) continue;
        // The run's serials around it, widened by the window's time.
        const std::int64_t at = open[g + i].at;
        const auto before = std::partition_point(
            run.begin(), run.end(), [&](std::size_t j) { return open[g + j].at < at - window; });
        const auto after = std::partition_point(
            run.begin(), run.end(), [&](std::size_t j) { return open[g + j].at <= at + window; });
        // The first and last lines have a neighbour on one side only: the
        // serials may grow without end after the last.
        if (before == run.begin() && after == run.end()) continue;
        const long low = before == run.begin() ? LONG_MIN : serials[*(before - 1)];
        const long high = after == run.end() ? LONG_MAX : serials[*after];
        if (serials[i] >= low && serials[i] <= high) continue;
        Verdict& v = judgement.Of(*open[g + i].entry);
        v.status = Status::BustedExchange;
        v.Detail().expected = std::to_string(Expected(serials[i], low, high));
      }
    }
    g = end;
  }
}

}  // namespace kvaro::checker
