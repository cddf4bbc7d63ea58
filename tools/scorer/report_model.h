// The operator's report as figures, apart from the page that shows them:
// the plug-in's summary, every QSO with its points and why, the claimed
// score as it grew, rates per hour and band, the best minutes, the breaks,
// the per-band breakdown and the checks worth making before the log is sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utc_minute.h"
#include "score/points.h"
#include "score/summary.h"
#include "tools/readers/country_file.h"
#include "tools/readers/known_calls.h"
#include "tools/replay/replay_plan.h"

namespace kvaro::scorer {

using replay::ReplayContact;
using replay::ReplayOutcome;
using replay::ReplayPlan;

// A gap between two QSOs of at least this many minutes is a break: off-time.
inline constexpr std::chrono::minutes kBreakMinutes{30};
// The windows of the best rates, in minutes.
inline constexpr std::chrono::minutes kShortWindowMinutes{10};
inline constexpr std::chrono::minutes kLongWindowMinutes{60};
// The most hours the rate chart draws: a week.
inline constexpr int kMaxChartHours = 7 * 24;
// The near-miss check compares calls of at most this length, each with at
// most kNearMissCandidates calls that share a variant with it.
inline constexpr std::size_t kMaxNearMissCall = 20;
inline constexpr std::size_t kNearMissCandidates = 16;

struct ReportInput {
  std::string sourceFile;  // what the page was made from
  std::string options;     // the command line, as typed
  const ReplayPlan* plan = nullptr;
  const ReplayOutcome* outcome = nullptr;  // the plug-in's answers for the plan
  const readers::CountryFile* countries = nullptr;
  const readers::KnownCalls* knownCalls =
      nullptr;                              // the super-check-partial list; none or empty: no check
  std::vector<std::string> readerWarnings;  // of a Cabrillo log, "line N: text"
  // The contest's first and last day (their first minute), when given.
  std::optional<UtcMinute> periodStart, periodEnd;
};

struct ReportQso {
  const ReplayContact* contact = nullptr;
  std::size_t index = 0;  // in log order
  std::size_t band = 0;   // in ReportModel::bands
  ContactValue value;     // the points, and the case of the points table that gave them
  bool newPrefix = false, newGreek = false,
       dupe = false;         // in log order, as the plug-in counts them
  long long scoreAfter = 0;  // the claimed score once this QSO is in, in time order
};

struct ReportCheck {
  std::size_t qso = 0;  // index into ReportModel::qsos
  std::string kind, text;
};

struct BandBreakdown {
  std::map<std::string, int> continents;          // "?" for a QSO without one
  std::uint32_t prefixes = 0, greekStations = 0;  // as the plug-in counts them
  int greekQsos = 0, cw = 0, ssb = 0, rtty = 0, other = 0;
};

struct BestWindow {
  std::size_t qsos = 0;
  UtcMinute from{};  // its first QSO's minute
};

struct ReportModel {
  SummaryText summary;             // the plug-in's summary, read back
  std::vector<std::string> bands;  // the summary's rows, then bands it has no row for
  std::vector<ReportQso> qsos;     // in log order
  std::vector<std::size_t>
      byTime;  // indices into qsos, by the minute, in log order within a minute
  std::vector<ReportCheck> checks;  // in log order of their QSOs

  UtcMinute start{}, end{};               // the charts' span, on whole hours (see Rates)
  std::vector<std::vector<int>> perHour;  // QSOs [hour since start][band]
  std::size_t outsideCharts = 0;          // QSOs outside the charts' span
  long long bestScore = 1;                // the highest claimed score, at least 1

  BestWindow shortWindow, longWindow;  // of kShortWindowMinutes and kLongWindowMinutes
  // From the first QSO to the last: the minutes on the air, and in breaks.
  std::chrono::minutes onMinutes{0}, offMinutes{0};
  int breaks = 0;

  std::vector<BandBreakdown> breakdown;  // per band, as `bands`

  // The index of a band in `bands`, or bands.size() for one it lacks.
  std::size_t BandIndex(const std::string& band) const;
};

ReportModel BuildReportModel(const ReportInput& input);

// A time of the log as the report writes it (UTC).
std::string ReportTime(UtcMinute minute, const char* format = "%Y-%m-%d %H:%M");

// How the report names a case of the points table.
const char* PointsCaseText(PointsCase why);

}  // namespace kvaro::scorer
