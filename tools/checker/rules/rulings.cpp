// The committee's rulings on single QSO lines, applied after the check.
#include <unordered_map>

#include "base/ascii.h"
#include "tools/checker/rules/rules.h"

namespace kvaro::checker {

std::vector<std::string> ApplyRulings(const ContestIndex& index, const CheckOptions& options,
                                      Judgement& judgement) {
  std::vector<std::string> unmatched;
  if (options.rulings.empty()) return unmatched;
  const std::vector<Entrant>& logs = index.logs();
  std::unordered_map<std::string, std::size_t> logOf;
  // emplace keeps the first log of a callsign, so a later log of the same callsign gets no
  // rulings.
  for (std::size_t i = 0; i < logs.size(); ++i) logOf.emplace(logs[i].log.callsign, i);
  for (const Ruling& r : options.rulings) {
    const auto log = logOf.find(r.callsign);
    std::size_t ruled = 0;
    if (log != logOf.end()) {
      const readers::CabrilloQsos& qsos = logs[log->second].log.qsos;
      for (std::size_t j = 0; j < qsos.size(); ++j) {
        const QsoLine q = qsos[j];
        // A ruling applies to every readable line of the log with this minute, call and lowercased
        // band, so one ruling may rule several lines.
        if (!q.readable() || q.minute() != r.minute || q.call() != r.call ||
            Lower(q.band()) != r.band)
          continue;
        Verdict& v = judgement.verdicts[log->second][j];
        VerdictDetail& d = v.Detail();
        // The check's own status is saved only when the line has no ruling yet, so a second ruling
        // keeps what the check had said.
        if (d.ruling.empty()) d.checked = v.status;
        d.ruling = r.reason;
        v.status = r.status;
        ++ruled;
      }
    }
    // The message starts with the ruling's place, and adds the callsign when no log of it was
    // found.
    if (ruled == 0) {
      unmatched.push_back(r.where + ": the ruling matches no QSO line" +
                          (log == logOf.end() ? " (no log of " + r.callsign + ")" : std::string()));
    }
  }
  return unmatched;
}

}  // namespace kvaro::checker
