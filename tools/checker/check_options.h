// kvaro-check's command line, parsed into what a check needs, and its exit
// statuses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/checker/cross_check.h"
#include "tools/checker/results.h"

namespace kvaro::checker {

// kvaro-check's exit status; --help and the operator's guide quote these.
enum class CheckExit : int {
  Checked = 0,     // every log checked and the results written (--lint: no errors)
  Usage = 1,       // a usage error
  Failed = 2,      // no log could be read, the country file cannot be read, the --out
                   // folder is busy or not a results folder, or the results cannot be
                   // written (--lint: errors found)
  Incomplete = 3,  // checked and written, but a folder or file that may hold a log
                   // could not be read (named on stderr and in errors.txt)
};

struct CheckCommand {
  bool help = false;
  bool lint = false;  // only read the logs and print their problems
  std::string out;    // where the results go
  std::string countryFile;
  std::optional<readers::CabrilloPeriod> period;
  CheckOptions options;  // the period and the matching window
  Scoring scoring;
  std::vector<std::string> paths;  // log files and folders
  // The super-check-partial list; the calls it holds, once read, are kept
  // here for options.knownCalls.
  std::string scpFile;
  std::shared_ptr<const readers::KnownCalls> knownCalls;
  // The committee's files, empty when not given: lists of calls, one a line
  // (good and bad calls, incomplete logs, logs used as evidence only,
  // disqualified logs), and when each log came in (CSV: call, time).
  std::string goodCallsFile, badCallsFile, incompleteFile, doNotCheckFile, disqualifiedFile,
      receivedFile, rulingsFile;
  // The contest's categories (--categories); none given, the contest's own.
  std::string categoriesFile;
  std::shared_ptr<const readers::ContestCategories> categories;
  std::optional<UtcMinute> deadline;  // the last minute a log may come in
  // --operating-time: the off-time between two operating periods.
  std::optional<int> offTimeMinutes;
  // missing.csv lists the calls without a log worked by at least this many.
  int missingMin = 5;
};

// What a check needs for the contest's period, with the checker's defaults
// (the country file and super-check-partial list of hamradio-files, every
// rule as kvaro-check has it without options), the results going to `out`:
// what ParseCheckCommand makes of "--out OUT --start ... --end ...".
CheckCommand DefaultCheckCommand(const std::string& out, const readers::CabrilloPeriod& period);

// The usage text of --help.
extern const char* const kCheckUsage;

// The command, or the usage error in one line.
std::variant<CheckCommand, std::string> ParseCheckCommand(int argc, char** argv);

}  // namespace kvaro::checker
