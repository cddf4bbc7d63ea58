/*
 * Runs the whole cross-check: one index of every log's lines is built, each log's clock is
 * estimated from it, and a single Judgement is passed through the rule functions in turn. Each
 * rule fills in verdicts that the later ones read. The verdicts, clocks, stations without a log,
 * unmatched rulings and each line's call number are then gathered into the result.
 */
#include "tools/checker/cross_check.h"

#include "tools/checker/rules/rules.h"

namespace kvaro::checker {

// The rules in their order: each reads the index, the clocks and what the
// rules before it decided.
CrossCheckResult CrossCheck(const std::vector<Entrant>& logs, const CheckOptions& options) {
  const ContestIndex index(logs);
  Clocks clocks = EstimateClocks(index, options);
  Judgement judgement(index);
  JudgeLinesAlone(index, clocks, options, judgement);
  PairLines(index, clocks, options, judgement);
  FindWrongBands(index, clocks, options, judgement);
  JudgeDupes(index, options, judgement);
  FindBustedCalls(index, clocks, options, judgement);
  CheckExchanges(index, options, judgement);
  CheckSerialsOfStationsWithoutLog(index, clocks, options, judgement);
  CrossCheckResult result;
  result.withoutLog = JudgeTheRest(index, options, judgement);
  result.unmatchedRulings = ApplyRulings(index, options, judgement);
  result.calls.reserve(index.CallCount());
  for (std::uint32_t call = 0; call < index.CallCount(); ++call)
    result.calls.push_back(index.CallText(call));
  // Every line starts as kNoCall; only the lines the index holds as entries get a call number, so
  // any line left out of them keeps kNoCall.
  result.callOf.resize(logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i)
    result.callOf[i].assign(logs[i].log.qsos.size(), CrossCheckResult::kNoCall);
  for (const Entry& e : index.entries()) result.callOf[e.log][e.qso] = e.call;
  // Moved only after JudgeTheRest and ApplyRulings have read the judgement; neither the judgement
  // nor the clocks are used after this.
  result.verdicts = std::move(judgement.verdicts);
  result.offsetMinutes = std::move(clocks.offsetMinutes);
  result.clockBlocks = std::move(clocks.clockBlocks);
  return result;
}

}  // namespace kvaro::checker
