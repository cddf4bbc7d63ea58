/*
 * Turns the cross-check's verdicts into each entrant's results in three passes. First each entry
 * of cross.calls is resolved to a location once, in batches of 1024 spread over the cores. Then
 * the logs are scored on every core, each worker with a scorer of its own, and each worker writes
 * only the result of the log it took. Last, one thread charges each NIL and busted line to the log
 * that caused it.
 */
#include "tools/checker/results.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <map>

#include "tools/program/parallel.h"
#include "tools/readers/band_plan.h"

namespace kvaro::checker {
namespace {

std::size_t Count(const EntrantResult& r, Status s) {
  return r.counts[static_cast<std::size_t>(s)];
}

// Each band's figures, in the order of the bands' frequencies (bands of no
// known edge, then lines of no band, last): the QSO lines that count on it,
// as filed and as checked, and the points and multipliers of the two scores.
std::vector<BandResult> BandResults(const readers::CabrilloLog& log, const std::vector<bool>& good,
                                    const std::optional<LogScore>& claimed,
                                    const std::optional<LogScore>& checked) {
  // std::less<> lets find take q.band() as it is, and the map keeps the bands in name order until
  // the sort below.
  std::map<std::string, BandResult, std::less<>> bands;
  for (std::size_t j = 0; j < log.qsos.size(); ++j) {
    const readers::CabrilloQsos::Line q = log.qsos[j];
    if (!q.readable() || q.xQso()) continue;
    auto it = bands.find(q.band());
    if (it == bands.end()) it = bands.emplace(std::string(q.band()), BandResult{}).first;
    BandResult& b = it->second;
    b.band = it->first;
    ++b.claimedQsos;
    b.checkedQsos += good[j];
  }
  // A band that the scorer scored but that no counted line is on gets no entry.
  if (claimed) {
    for (const replay::BandScore& s : claimed->bands) {
      if (const auto it = bands.find(s.band); it != bands.end()) {
        it->second.claimedPoints = s.points;
        it->second.claimedMultipliers = s.multipliers;
      }
    }
  }
  if (checked) {
    for (const replay::BandScore& s : checked->bands) {
      if (const auto it = bands.find(s.band); it != bands.end()) {
        it->second.checkedPoints = s.points;
        it->second.checkedMultipliers = s.multipliers;
      }
    }
  }
  std::vector<BandResult> out;
  for (auto& [band, result] : bands) out.push_back(std::move(result));
  // The sort key is (0, edge) for a band of known lower edge, (1, 0) for one with none, and (2, 0)
  // for the empty band. stable_sort keeps the name order among the bands of no edge.
  const auto edge = [](const std::string& band) {
    const std::optional<std::uint64_t> e = readers::BandLowerEdge(band);
    return std::make_pair(band.empty() ? 2 : e ? 0 : 1, e.value_or(0));
  };
  std::stable_sort(out.begin(), out.end(), [&edge](const BandResult& a, const BandResult& b) {
    return edge(a.band) < edge(b.band);
  });
  return out;
}

}  // namespace

bool Scores(Status status, const Scoring& scoring) {
  return status == Status::Good || (status == Status::Unique && scoring.uniques == Uniques::Credit);
}

// Rounds `lost` half up, takes it off the points (never below 0) and multiplies again. For
// example, 10 points, 3 multipliers and 2.5 lost give 7 points and a score of 21; no loss returns
// the score untouched.
LogScore WithPenalty(LogScore checked, double lost) {
  if (lost > 0) {
    checked.points = std::max(0LL, checked.points - static_cast<long long>(lost + 0.5));
    checked.score = checked.points * checked.multipliers;
  }
  return checked;
}

std::vector<EntrantResult> Results(const std::vector<Entrant>& logs, const CrossCheckResult& cross,
                                   const Scoring& scoring, replay::PluginScorer& scorer,
                                   const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<EntrantResult> results(logs.size());
  // Each call's country found once, on every core, for every log's lines.
  std::vector<std::optional<readers::Location>> located(cross.calls.size());
  {
    std::atomic<std::size_t> next{0};
    program::OnEveryCore([&](std::size_t) {
      constexpr std::size_t kBatch = 1024;
      // Each thread claims the next 1024 calls. With 3000 calls the ranges are [0,1024),
      // [1024,2048) and [2048,3000).
      for (std::size_t from; (from = next.fetch_add(kBatch)) < located.size();) {
        for (std::size_t k = from; k < std::min(from + kBatch, located.size()); ++k)
          located[k] = scorer.Countries().Resolve(cross.calls[k]);
      }
    });
  }
  // Lines of no call point here; it is static, so its address outlives each call of the lambda.
  static const std::optional<readers::Location> kNowhere;
  const auto score = [&](std::size_t i, replay::PluginScorer& by) {
    const readers::CabrilloLog& log = logs[i].log;
    const std::vector<Verdict>& verdicts = cross.verdicts[i];
    EntrantResult& r = results[i];
    r.lines = log.qsos.size();
    std::vector<bool> good(log.qsos.size());
    double lost = 0.0;
    for (std::size_t j = 0; j < verdicts.size(); ++j) {
      ++r.counts[static_cast<std::size_t>(verdicts[j].status)];
      good[j] = Scores(verdicts[j].status, scoring);
      // Only NIL and busted-call lines cost extra, never busted exchanges. With a penalty of 1, a
      // 2-point NIL loses 2 points besides its own.
      if (scoring.penalty > 0 &&
          (verdicts[j].status == Status::Nil || verdicts[j].status == Status::BustedCall)) {
        const double points = scoring.penalty * by.Points(log, log.qsos[j]);
        r.penalties.push_back({j, points});
        lost += points;
      }
    }
    // X-QSO lines are left out of the rate: 100 lines, 4 of them X-QSO, and 6 errors give 6/96 =
    // 0.0625. A log with no counted line gets 0.
    const std::size_t counted = r.lines - Count(r, Status::XQso);
    const std::size_t errors =
        Count(r, Status::Nil) + Count(r, Status::BustedCall) + Count(r, Status::BustedExchange);
    r.errorRate = counted ? static_cast<double>(errors) / static_cast<double>(counted) : 0.0;
    replay::LocatedLines lines;
    // Located calls are passed only when callOf has one entry per line of this log; otherwise the
    // scorer gets nullptr.
    const bool numbered = i < cross.callOf.size() && cross.callOf[i].size() == log.qsos.size();
    if (numbered) {
      lines.reserve(log.qsos.size());
      for (const std::uint32_t call : cross.callOf[i])
        lines.push_back(call == CrossCheckResult::kNoCall ? &kNowhere : &located[call]);
    }
    replay::PluginScorer::FiledAndKept scores =
        by.ScoreFiledAndKept(log, good, numbered ? &lines : nullptr);
    r.claimed = std::move(scores.filed);
    r.checked = std::move(scores.kept);
    // The bands take the scores before the penalty, which is applied to the log's checked score
    // alone.
    r.bands = BandResults(log, good, r.claimed, r.checked);
    if (r.checked) r.checked = WithPenalty(*r.checked, lost);
  };
  // The logs are scored on every core, each thread with a scorer of its own;
  // the first thread reports the progress.
  std::vector<std::unique_ptr<replay::PluginScorer>> scorers;
  // Worker 0 uses the caller's scorer; each other worker gets its own from Another().
  for (std::size_t w = 1; w < program::Workers(); ++w) scorers.push_back(scorer.Another());
  std::atomic<std::size_t> next{0};
  program::OnEveryCore([&](std::size_t worker) {
    replay::PluginScorer& by = worker == 0 ? scorer : *scorers[worker - 1];
    for (std::size_t i; (i = next++) < logs.size();) {
      // Only worker 0 calls progress, so it is never called from two threads at once; the final
      // call reports all done.
      if (worker == 0) progress(i, logs.size());
      score(i, by);
    }
  });
  progress(logs.size(), logs.size());

  std::map<std::string, std::size_t, std::less<>> logOfCall;
  for (std::size_t i = 0; i < logs.size(); ++i) logOfCall[logs[i].log.callsign] = i;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    for (std::size_t j = 0; j < logs[i].log.qsos.size(); ++j) {
      const Verdict& v = cross.verdicts[i][j];
      // A NIL is charged to the log of the call worked, if that call filed one; a busted line is
      // charged to the log it was matched with, if any.
      if (v.status == Status::Nil) {
        const auto it = logOfCall.find(logs[i].log.qsos[j].call());
        if (it != logOfCall.end()) results[it->second].caused.emplace_back(i, j);
      } else if ((v.status == Status::BustedExchange || v.status == Status::BustedCall) &&
                 v.matchLog >= 0) {
        results[static_cast<std::size_t>(v.matchLog)].caused.emplace_back(i, j);
      }
    }
  }
  return results;
}

}  // namespace kvaro::checker
