// "Run the check" of the committee's page: kvaro-check's library on the
// active logs of the store, in a thread of its own, one run at a time, its
// progress readable while it goes. The results are written as kvaro-check
// writes them, into DATA/check (replaced whole when a run ends), with each
// log's received time and the deadline: a late log is a checklog there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/checker/results.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/robot/log_store.h"

namespace kvaro::robot {

struct CheckState {
  enum class Kind { Never, Running, Done, Failed } kind = Kind::Never;
  std::string stage;  // while running: "reading", "cross-checking", "scoring", "writing"
  std::size_t done = 0, total = 0;
  std::size_t logs = 0;
  std::int64_t started = 0, finished = 0;  // seconds since 1970
  std::string text;                        // Done: the checker's summary; Failed: why
};

// A checked log's QSO lines for the review page, a line each with its
// fields separated by tabs: line, status, minute as logged, band, call, the
// QSO as the reports describe it, the partner's callsign, line and QSO
// (empty when none decided it), the call it was busted from, the exchange
// expected.
std::string ReviewText(const checker::Checked& c, std::size_t log);

class CheckJob {
 public:
  // `countries` is the robot's country file, read once; `scp` the
  // super-check-partial list the checker reads.
  CheckJob(LogStore& store, const readers::CountryFile& countries, std::string resultsDir,
           std::string scp);
  ~CheckJob();  // waits for a run to end
  CheckJob(const CheckJob&) = delete;
  CheckJob& operator=(const CheckJob&) = delete;

  // Starts a run with the period and deadline; false with `why` when one
  // is running already. A log of more than `maxQsoLines` QSO lines (the
  // committee lowered the limit after it came) is left out, with a note:
  // what the check holds stays in proportion to the lines it takes.
  bool Start(const readers::CabrilloPeriod& period, const std::optional<UtcMinute>& deadline,
             std::size_t maxQsoLines, std::string& why);
  CheckState State();
  // Waits for the run that is going, if one is (for tests and the end).
  void Wait();
  const std::string& ResultsDir() const { return resultsDir_; }
  // The committee's rulings as the checker reads them, written before each
  // run beside the results folder (DATA/rulings.csv).
  std::string RulingsFile() const;

 private:
  void Run(readers::CabrilloPeriod period, std::optional<UtcMinute> deadline,
           std::size_t maxQsoLines);
  void Progress(const char* stage, std::size_t done, std::size_t total);

  LogStore& store_;
  const readers::CountryFile& countries_;
  std::string resultsDir_, scp_;
  std::mutex mutex_;
  CheckState state_;
  std::thread thread_;
};

}  // namespace kvaro::robot
