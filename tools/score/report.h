// The operator's report: one self-contained HTML page (no network, nothing
// fetched) with the plug-in's summary, rates, breakdowns, every QSO with its
// points and why, and the checks worth making before the log is sent.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/score/country_file.h"
#include "tools/score/replay_plan.h"

namespace kvaro::score {

struct ReportInput {
  std::string sourceFile;  // what the page was made from
  std::string options;     // the command line, as typed
  const ReplayPlan* plan = nullptr;
  const ReplayOutcome* outcome = nullptr;  // the plug-in's answers for the plan
  const CountryFile* countries = nullptr;
  const std::unordered_set<std::string>* knownCalls = nullptr;  // the super-check-partial list; none: no check
  std::vector<std::string> readerWarnings;                      // of a Cabrillo log, "line N: text"
  std::optional<double> periodStart, periodEnd;                 // OLE days of the contest, when given
};

std::string ReportHtml(const ReportInput& input);

}  // namespace kvaro::score
