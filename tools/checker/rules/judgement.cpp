/*
 * Sizes the per-line tables and records pairings: Name marks only `mine` as paired and points its
 * verdict at the other log's QSO and that QSO's line number, so Pair calls it both ways.
 */
#include "tools/checker/rules/judgement.h"

namespace kvaro::checker {

Judgement::Judgement(const ContestIndex& index) : index_(index) {
  const std::vector<Entrant>& logs = index.logs();
  verdicts.resize(logs.size());
  paired.resize(logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i) {
    verdicts[i].resize(logs[i].log.qsos.size());
    // Every line starts unpaired, so later rules can index [log][QSO] directly.
    paired[i].assign(logs[i].log.qsos.size(), 0);
  }
}

void Judgement::Name(const Entry& mine, const Entry& theirs) {
  paired[mine.log][mine.qso] = 1;
  Verdict& v = Of(mine);
  v.matchLog = static_cast<int>(theirs.log);
  v.matchQso = theirs.qso;
  v.matchLine = static_cast<std::uint32_t>(index_.Qso(theirs).line());
}

}  // namespace kvaro::checker
