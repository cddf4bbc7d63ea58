// The checker's verdicts turned into results: each entrant's counts, claimed
// and checked scores (with the penalties), error rate, and the QSOs that
// others lost through its log.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/checker/cross_check.h"
#include "tools/replay/plugin_scorer.h"

namespace kvaro::checker {

using replay::LogScore;

struct EntrantResult {
  std::array<std::size_t, kStatuses> counts{};
  std::size_t lines = 0;            // QSO and X-QSO lines
  std::optional<LogScore> claimed;  // the whole log as filed, scored again
  std::optional<LogScore> checked;  // its good QSOs, less the penalties
  double errorRate = 0.0;           // NIL, busted calls and exchanges among the lines that count
  // The QSOs that others lost through this log: their NILs with it, and
  // their busted calls and exchanges that it contradicts; (log, QSO).
  std::vector<std::pair<std::size_t, std::size_t>> caused;
};

struct Checked {
  std::vector<Entrant> logs;
  CrossCheckResult cross;
  std::vector<EntrantResult> results;
  std::vector<std::string> notes;  // from loading
};

// Each NIL and busted call costs `penalty` times its points besides.
struct Scoring {
  double penalty = 0.0;
};

// The results of every log from its verdicts, scored by `scorer`;
// `progress(done, total)` is called as it goes.
std::vector<EntrantResult> Results(const std::vector<Entrant>& logs, const CrossCheckResult& cross,
                                   const Scoring& scoring, replay::PluginScorer& scorer,
                                   const std::function<void(std::size_t, std::size_t)>& progress);

// The checked score after the penalty: `lost` points off, never below 0.
LogScore WithPenalty(LogScore checked, double lost);

}  // namespace kvaro::checker
