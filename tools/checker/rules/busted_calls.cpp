// Busted calls: a line whose call is a miscopy of the station really worked.
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <tuple>

#include "tools/checker/rules/rules.h"
#include "tools/program/parallel.h"
#include "tools/readers/call_similarity.h"

namespace kvaro::checker {
namespace {

// A line that may be a miscopy, in the order of logs, places and corrected
// minutes.
struct Candidate {
  std::uint32_t log, where;
  std::int64_t at;
  const Entry* entry;
};
bool ByTime(const Candidate& a, const Candidate& b) {
  return std::tie(a.log, a.where, a.at) < std::tie(b.log, b.where, b.at);
}

class BustRule {
 public:
  BustRule(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
           Judgement& judgement)
      : index_(index), clocks_(clocks), options_(options), judgement_(judgement) {}

  void Run() {
    for (const Entry& e : index_.entries()) {
      if (judgement_.Open(e)) candidates_.push_back({e.log, e.where, clocks_.Corrected(e), &e});
    }
    std::sort(candidates_.begin(), candidates_.end(), ByTime);
    // The lines that may have been miscopied by a station with a log.
    std::vector<const Entry*> lines;
    for (const Entry& theirs : index_.entries()) {
      const int miscopier = index_.LogOf(theirs.call);
      if (!judgement_.Paired(theirs) && miscopier >= 0 &&
          static_cast<std::uint32_t>(miscopier) != theirs.log)
        lines.push_back(&theirs);
    }
    // Each line's best candidate among all that are open now, on every
    // core; then, in order, each takes its candidate if no line before it
    // did (it is then still the best of those left), else looks again.
    std::vector<const Entry*> best(lines.size());
    std::atomic<std::size_t> next{0};
    program::OnEveryCore([&](std::size_t) {
      constexpr std::size_t kBatch = 1024;
      for (std::size_t from; (from = next.fetch_add(kBatch)) < lines.size();) {
        for (std::size_t k = from; k < std::min(from + kBatch, lines.size()); ++k)
          best[k] = Best(*lines[k]);
      }
    });
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const Entry& theirs = *lines[k];
      if (!best[k] || judgement_.Paired(theirs)) continue;  // none then, none now
      const Entry* chosen = judgement_.Open(*best[k]) ? best[k] : Best(theirs);
      if (!chosen) continue;
      Verdict& busted = judgement_.Of(*chosen);
      busted.status = Status::BustedCall;
      busted.Detail().corrected = index_.logs()[theirs.log].log.callsign;
      // The station that logged the call right keeps its QSO.
      judgement_.Pair(*chosen, theirs);
    }
  }

 private:
  // The miscopier's open line that best fits the other station's line
  // `theirs`.
  const Entry* Best(const Entry& theirs) const {
    const auto miscopier = static_cast<std::uint32_t>(index_.LogOf(theirs.call));
    const std::int64_t window = options_.windowMinutes, at = clocks_.Corrected(theirs);
    const std::string& sent = index_.logs()[theirs.log].log.callsign;
    const QsoLine said = index_.Qso(theirs);
    const bool cw = said.mode() == "CW";
    const Candidate low{miscopier, theirs.where, at - window, nullptr};
    const Candidate high{miscopier, theirs.where, at + window, nullptr};
    const Entry* best = nullptr;
    std::tuple<int, std::int64_t, std::size_t> bestRank{};
    std::int64_t minute = INT64_MIN;
    std::size_t ofMinute = 0;
    for (auto it = std::lower_bound(candidates_.begin(), candidates_.end(), low, ByTime);
         it != candidates_.end() && !ByTime(high, *it); ++it) {
      // At most kBustCandidatesPerMinute lines of one minute are looked at,
      // so that a log of many lines in one minute costs no more than a real
      // one for each line that worked it.
      if (it->at != minute) {
        minute = it->at;
        ofMinute = 0;
      }
      if (++ofMinute > kBustCandidatesPerMinute) {
        Candidate next = *it;
        next.at = minute + 1;
        it = std::lower_bound(it, candidates_.end(), next, ByTime) - 1;
        continue;
      }
      if (!judgement_.Open(*it->entry)) continue;
      const std::int64_t apart = std::llabs(it->at - at);
      const QsoLine logged = index_.Qso(*it->entry);
      const std::size_t edits = Miscopy(logged.call(), sent, cw, apart);
      if (edits == 0) continue;
      const std::uint32_t a = said.freqKhz(), b = logged.freqKhz();
      const bool sameFrequency = a > 0 && b > 0 && (a > b ? a - b : b - a) <= 1;
      const std::tuple<int, std::int64_t, std::size_t> rank{sameFrequency ? 0 : 1, apart, edits};
      if (!best || rank < bestRank) {
        best = it->entry;
        bestRank = rank;
      }
    }
    return best;
  }

  // Whether `logged` may be a miscopy of the call `sent`, `minutes` apart:
  // one edit or a slip (MayBeMiscopied), or two edits within half the
  // window. The edits, or 0 when it may not.
  std::size_t Miscopy(std::string_view logged, std::string_view sent, bool cw,
                      std::int64_t minutes) const {
    if (options_.goodCalls.count(logged)) return 0;  // the committee says it is right
    if (readers::MayBeMiscopied(logged, sent, cw)) return 1;
    if (2 * minutes <= options_.windowMinutes && readers::EditDistance(logged, sent, 2) == 2)
      return 2;
    return 0;
  }

  const ContestIndex& index_;
  const Clocks& clocks_;
  const CheckOptions& options_;
  Judgement& judgement_;
  std::vector<Candidate> candidates_;
};

}  // namespace

void FindBustedCalls(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                     Judgement& judgement) {
  BustRule(index, clocks, options, judgement).Run();
}

}  // namespace kvaro::checker
