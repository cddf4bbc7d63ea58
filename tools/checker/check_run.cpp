/*
 * Runs one check over logs already read, filling a Checked in three steps. The committee's
 * standings come first, then the cross-check of all logs, then each entrant's scoring, with
 * progress reported along the way.
 */
#include "tools/checker/check_run.h"

#include <utility>

namespace kvaro::checker {

Checked CheckLogs(std::vector<Entrant> logs, std::vector<std::string> notes,
                  const CheckCommand& command, const CommitteeLists& lists,
                  const readers::CountryFile& countries, const StageProgress& progress) {
  Checked checked;
  // This runs before the logs move into checked, because it marks checklogs in place and the
  // cross-check must see them.
  checked.standings = ApplyStandings(lists, command.deadline, logs);
  checked.knownCalls = command.knownCalls.get();
  checked.missingMin = command.missingMin;
  checked.logs = std::move(logs);
  checked.notes = std::move(notes);
  progress("cross-checking", 0, 0);
  checked.cross = CrossCheck(checked.logs, command.options);
  // command.period is expected to hold a value here.
  replay::PluginScorer scorer(countries, *command.period);
  checked.results = Results(
      checked.logs, checked.cross, command.scoring, scorer,
      [&progress](std::size_t done, std::size_t total) { progress("scoring", done, total); });
  return checked;
}

}  // namespace kvaro::checker
