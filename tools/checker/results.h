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

// The figures of one band of a log: as filed, and its QSOs that count.
struct BandResult {
  std::string band;  // the ADIF band, "20m"; empty for lines of no band
  std::size_t claimedQsos = 0, checkedQsos = 0;
  long long claimedPoints = 0, checkedPoints = 0;
  long long claimedMultipliers = 0, checkedMultipliers = 0;
};

// A QSO line that the penalty took points off for.
struct PenaltyLine {
  std::size_t qso = 0;  // its index in the log's QSOs
  double points = 0;    // what it cost, beside its own points
};

// How the committee's lists and the deadline stand a log: a log that is
// not ranked (late, evidence only, disqualified) is still checked.
struct Standing {
  bool late = false;          // came in after the deadline: a checklog
  bool evidenceOnly = false;  // --do-not-check: a checklog
  bool disqualified = false;  // checked and listed, not ranked
};

struct EntrantResult {
  std::array<std::size_t, kStatuses> counts{};
  std::size_t lines = 0;            // QSO and X-QSO lines
  std::optional<LogScore> claimed;  // the whole log as filed, scored again
  std::optional<LogScore> checked;  // its good QSOs, less the penalties
  double errorRate = 0.0;           // NIL, busted calls and exchanges among the lines that count
  // The QSOs that others lost through this log: their NILs with it, and
  // their busted calls and exchanges that it contradicts; (log, QSO).
  std::vector<std::pair<std::size_t, std::size_t>> caused;
  // Each band's figures, in the order of the bands' frequencies. The
  // plug-in counts multipliers band by band, so the bands' figures add up to
  // the log's (before the penalty).
  std::vector<BandResult> bands;
  std::vector<PenaltyLine> penalties;  // NILs and busted calls, when --penalty is given
};

struct Checked {
  std::vector<Entrant> logs;
  CrossCheckResult cross;
  std::vector<EntrantResult> results;
  std::vector<std::string> notes;   // from loading
  std::vector<Standing> standings;  // [log]; empty: every log stands as it is
  // Known calls (MASTER.SCP) for missing.csv; none: no list was read.
  const readers::KnownCalls* knownCalls = nullptr;
  int missingMin = 5;  // missing.csv: the calls worked by at least this many logs
};

// What a unique is worth: a good QSO's points (credit) or nothing (remove).
enum class Uniques { Credit, Remove };

// Each NIL and busted call costs `penalty` times its points besides.
struct Scoring {
  double penalty = 0.0;
  Uniques uniques = Uniques::Credit;
};

// Whether a line of this status scores under `scoring`.
bool Scores(Status status, const Scoring& scoring);

// The results of every log from its verdicts, scored by `scorer`;
// `progress(done, total)` is called as it goes.
std::vector<EntrantResult> Results(const std::vector<Entrant>& logs, const CrossCheckResult& cross,
                                   const Scoring& scoring, replay::PluginScorer& scorer,
                                   const std::function<void(std::size_t, std::size_t)>& progress);

// The checked score after the penalty: `lost` points off, never below 0.
LogScore WithPenalty(LogScore checked, double lost);

}  // namespace kvaro::checker
