// The verdicts a line gets from its own log: unreadable, X-QSO, out of the
// period or the operating time, and dupes.
#include <atomic>

#include "tools/checker/rules/rules.h"
#include "tools/program/parallel.h"

namespace kvaro::checker {

// Each log is taken by one worker through the atomic counter, which writes only that log's row.
// The tests run in order and the first that holds sets the status: unreadable, X-QSO, outside the
// period, past the allowed time; a line that passes them all keeps the status it had.
void JudgeLinesAlone(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                     Judgement& judgement) {
  // Both ends of the period are minute numbers and both are inside it.
  const std::int64_t first = MinuteNumber(options.period.first),
                     last = MinuteNumber(options.period.last);
  const std::vector<Entrant>& logs = index.logs();
  std::atomic<std::size_t> next{0};
  program::OnEveryCore([&](std::size_t) {
    for (std::size_t i; (i = next++) < logs.size();) {
      const readers::CabrilloQsos& qsos = logs[i].log.qsos;
      // With no allowance function the vector is empty and no line is out of time; a line beyond
      // the vector's length is not out of time either.
      const std::vector<bool> past =
          options.pastAllowance ? options.pastAllowance(logs[i].log) : std::vector<bool>();
      for (std::size_t j = 0; j < qsos.size(); ++j) {
        const QsoLine q = qsos[j];
        Status& status = judgement.verdicts[i][j].status;
        if (!q.readable()) {
          status = Status::Invalid;
        } else if (q.xQso()) {
          status = Status::XQso;
        } else if (const std::int64_t minute =
                       MinuteNumber(q.minute()) - clocks.OffsetOf(static_cast<std::uint32_t>(i),
                                                                  static_cast<std::uint32_t>(j));
                   minute < first || minute > last) {
          status = Status::OutOfPeriod;
        } else if (j < past.size() && past[j]) {
          status = Status::OutOfTime;
        }
      }
    }
  });
}

void JudgeDupes(const ContestIndex& index, const CheckOptions& options, Judgement& judgement) {
  const std::vector<Entry>& entries = index.entries();
  std::atomic<std::size_t> next{0};
  program::OnEveryCore([&](std::size_t) {
    for (std::size_t log; (log = next++) < index.logs().size();) {
      // A log's entries come by call and place: of each group's lines that
      // count, the first in the log is the QSO and the others are dupes.
      const auto [begin, end] = index.LogEntries(static_cast<std::uint32_t>(log));
      for (std::size_t g = begin; g < end;) {
        std::size_t groupEnd = g;
        const Entry* first = nullptr;
        // The index orders a log's entries by call and place, so each run of equal call and place
        // is one group. The kept line is the lowest QSO number among the group's good lines,
        // whatever their order in the run.
        for (; groupEnd < end && entries[groupEnd].call == entries[g].call &&
               entries[groupEnd].where == entries[g].where;
             ++groupEnd) {
          const Entry& e = entries[groupEnd];
          if (judgement.Of(e).status == Status::Good && (!first || e.qso < first->qso)) first = &e;
        }
        for (std::size_t k = g; k < groupEnd; ++k) {
          Verdict& v = judgement.Of(entries[k]);
          if (v.status != Status::Good) continue;
          if (&entries[k] != first) {
            v.status = Status::Dupe;
          } else if (options.badCalls.count(index.Qso(entries[k]).call())) {
            v.status = Status::BustedCall;
          }
        }
        g = groupEnd;
      }
    }
  });
}

}  // namespace kvaro::checker
