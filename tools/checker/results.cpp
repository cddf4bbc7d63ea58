#include "tools/checker/results.h"

#include <algorithm>
#include <map>

namespace kvaro::checker {
namespace {

std::size_t Count(const EntrantResult& r, Status s) {
  return r.counts[static_cast<std::size_t>(s)];
}

}  // namespace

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
  for (std::size_t i = 0; i < logs.size(); ++i) {
    progress(i, logs.size());
    const readers::CabrilloLog& log = logs[i].log;
    const std::vector<Verdict>& verdicts = cross.verdicts[i];
    EntrantResult& r = results[i];
    r.lines = log.qsos.size();
    std::vector<bool> good(log.qsos.size());
    double lost = 0.0;
    for (std::size_t j = 0; j < verdicts.size(); ++j) {
      ++r.counts[static_cast<std::size_t>(verdicts[j].status)];
      good[j] = verdicts[j].status == Status::Good;
      if (scoring.penalty > 0 &&
          (verdicts[j].status == Status::Nil || verdicts[j].status == Status::BustedCall)) {
        lost += scoring.penalty * scorer.Points(log, log.qsos[j]);
      }
    }
    const std::size_t counted = r.lines - Count(r, Status::XQso);
    const std::size_t errors =
        Count(r, Status::Nil) + Count(r, Status::BustedCall) + Count(r, Status::BustedExchange);
    r.errorRate = counted ? static_cast<double>(errors) / static_cast<double>(counted) : 0.0;
    r.claimed = scorer.Score(log);
    r.checked = scorer.Score(log, &good);
    if (r.checked) r.checked = WithPenalty(*r.checked, lost);
  }
  progress(logs.size(), logs.size());

  std::map<std::string, std::size_t> logOfCall;
  for (std::size_t i = 0; i < logs.size(); ++i) logOfCall[logs[i].log.callsign] = i;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    for (std::size_t j = 0; j < logs[i].log.qsos.size(); ++j) {
      const Verdict& v = cross.verdicts[i][j];
      if (v.status == Status::Nil) {
        const auto it = logOfCall.find(logs[i].log.qsos[j].call);
        if (it != logOfCall.end()) results[it->second].caused.emplace_back(i, j);
      } else if (v.status == Status::BustedExchange || v.status == Status::BustedCall) {
        results[static_cast<std::size_t>(v.matchLog)].caused.emplace_back(i, j);
      }
    }
  }
  return results;
}

}  // namespace kvaro::checker
