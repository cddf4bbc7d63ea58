// kvaro-check: the contest's log checker. Reads every entrant's Cabrillo log,
// checks each QSO line against the other station's log, and scores every
// log with the plug-in's own scoring core.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/check/check_reports.h"
#include "tools/check/log_loading.h"
#include "tools/score/ascii.h"
#include "tools/score/file_text.h"
#include "tools/score/log_conversion.h"

namespace {

using namespace kvaro::check;
namespace score = kvaro::score;

// The exit statuses listed here are those returned below: Usage gives 1, Lint gives 2 on errors,
// and Check gives 2 on each failure after the arguments are accepted.
constexpr const char* kUsage =
    "usage: kvaro-check --out DIR --start \"YYYY-MM-DD HHMM\" --end \"YYYY-MM-DD HHMM\" [OPTIONS] LOGS...\n"
    "       kvaro-check --lint [--start ... --end ...] FILE...\n"
    "Checks the entrants' Cabrillo logs (files, or folders of them) against each other.\n"
    "  --out DIR        where the results go: qsos.csv, results.csv, results.html, ubn/, errors.txt\n"
    "  --start, --end   the contest period's first and last minute (UTC), as QSO lines write them\n"
    "  --window MIN     how far apart two logs' times of one QSO may be after each log's clock\n"
    "                   correction (default 5)\n"
    "  --penalty RATIO  each NIL and busted call also costs RATIO times its points (default 0)\n"
    "  --cty FILE       country file (default /usr/share/hamradio-files/cty.dat)\n"
    "  --lint           only read the logs and print their problems, with file and line\n"
    "Exit status: 0 checked (lint: no errors), 1 usage error, 2 no log could be read (lint: errors found).\n";

// It returns 1 so that each argument check can end Check with `return Usage(...)`. The reason
// comes first and the full usage text follows it, all on stderr.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kvaro-check: %s\n%s", score::Printable(why).c_str(), kUsage);
  return 1;
}

// Only the exact 15-character form passes, with dashes at offsets 4 and 7 and a blank at 10. The
// pieces are then joined into the ADIF date "YYYYMMDD" and the time "HHMM", and ParseAdifDateTime
// judges whether the digits make a real minute.
std::optional<double> PeriodMinute(const std::string& text) {
  if (text.size() != 15 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return std::nullopt;
  return score::ParseAdifDateTime(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2), text.substr(11));
}

// A bar on the terminal, nothing elsewhere.
class Progress {
 public:
  // shown_ is fixed once. When stderr is redirected to a file or a pipe, every later call draws
  // nothing.
  explicit Progress(const char* what) : what_(what), shown_(::isatty(STDERR_FILENO) == 1) {}
  void operator()(std::size_t done, std::size_t total) {
    // Only every 64th item and the last one are drawn, so a long run redraws a few times rather
    // than once per log. A total of 0 returns here, which also keeps the division below from
    // dividing by zero.
    if (!shown_ || total == 0 || (done != total && done % 64 != 0)) return;
    // The filled part is truncated. For example, done 100 of total 256 gives 30*100/256 = 11 (11.7
    // truncated) columns of '#'.
    const int width = 30, filled = static_cast<int>(width * done / total);
    // "%.*s" prints the first `filled` of the 30 '#' characters, and "%*s" pads the rest with
    // blanks. The leading "\r" redraws the same line in place.
    std::fprintf(stderr, "\r%-8s [%.*s%*s] %zu/%zu", what_, filled, "##############################", width - filled,
                 "", done, total);
    // The line is ended only at completion, so later stderr messages begin on a new line.
    if (done == total) std::fputc('\n', stderr);
  }

 private:
  const char* what_;
  bool shown_;
};

// Each file is judged on its own. An unreadable file, or one that does not look like Cabrillo, is
// reported and skipped while the rest are still read. The status is 2 if any file failed or any
// problem is an error, and 0 otherwise.
int Lint(const std::vector<std::string>& files, const std::optional<score::CabrilloPeriod>& period) {
  bool errors = false;
  for (const std::string& file : files) {
    std::string why;
    const std::optional<std::string> text = score::ReadFileText(file, &why);
    // With text present the fault is that it is not Cabrillo. Without text, `why` holds
    // ReadFileText's own reason.
    if (!text || !score::LooksLikeCabrillo(*text)) {
      std::printf("%s: error: %s\n", score::Printable(file).c_str(),
                  text ? "not a Cabrillo log (it does not begin with START-OF-LOG:)" : why.c_str());
      errors = true;
      continue;
    }
    // The Entrant is built only so that ProblemLines can format the problems with this file's
    // name.
    const Entrant e{file, score::ReadCabrillo(*text, period)};
    std::istringstream lines(ProblemLines(e));
    for (std::string line; std::getline(lines, line);) std::printf("%s\n", score::Printable(line).c_str());
    // Only problems flagged `error` change the status. A log with warnings alone prints them and
    // still exits 0.
    for (const score::CabrilloProblem& p : e.log.problems) errors = errors || p.error;
    if (e.log.problems.empty()) std::printf("%s: no problems\n", score::Printable(file).c_str());
  }
  return errors ? 2 : 0;
}

// Arguments are read in one pass and their combinations are judged after it, so options may come
// in any order. Then the country file is loaded, and the logs are read, cross-checked, scored and
// written out.
int Check(int argc, char** argv) {
  std::string out, countryFile = score::kDebianCountryFile;
  std::optional<double> start, end;
  CheckOptions options;
  double penalty = 0.0;
  bool lint = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each option that takes a value checks hasValue before argv[++i], so one given last gets a
    // usage error instead of reading past argv.
    const bool hasValue = i + 1 < argc;
    // Help returns at once with status 0. An earlier bad argument has already returned its usage
    // error by then.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--lint") {
      // Lint is only noted here; whether it runs is decided after the loop, once the paths and
      // period are known.
      lint = true;
    } else if (arg == "--out" || arg == "--cty") {
      // The next argument is taken as the value even when it begins with '-'.
      if (!hasValue) return Usage(arg + " needs a value");
      (arg == "--out" ? out : countryFile) = argv[++i];
    } else if (arg == "--start" || arg == "--end") {
      if (!hasValue) return Usage(arg + " needs a time");
      const std::optional<double> minute = PeriodMinute(argv[++i]);
      if (!minute) return Usage(arg + " " + argv[i] + " is not \"YYYY-MM-DD HHMM\"");
      (arg == "--start" ? start : end) = minute;
    } else if (arg == "--window") {
      // atoi gives 0 for text without leading digits, so such text fails the <= 0 test along with
      // zero and negative numbers.
      if (!hasValue || (options.windowMinutes = std::atoi(argv[++i])) <= 0) return Usage("--window needs minutes");
    } else if (arg == "--penalty") {
      char* rest = nullptr;
      // `rest` points past the number that was read. A non-zero character there means trailing
      // text, as in "0.5x", which is refused.
      if (!hasValue || (penalty = std::strtod(argv[++i], &rest)) < 0 || *rest) return Usage("--penalty needs a ratio");
    } else if (!arg.empty() && arg[0] == '-') {
      // A bare "-" also lands here; an empty argument goes to the paths instead.
      return Usage("unknown option " + arg);
    } else {
      // Files and folders are kept in command-line order for LoadLogs.
      paths.push_back(arg);
    }
  }
  if (paths.empty()) return Usage("no logs given");
  // One end without the other is refused even for lint, where a period is otherwise optional.
  if (start.has_value() != end.has_value()) return Usage("--start and --end go together");
  std::optional<score::CabrilloPeriod> period;
  if (start) period = score::CabrilloPeriod{*start, *end};
  // Lint runs before the --out and period requirements below, since it needs neither.
  if (lint) return Lint(paths, period);
  if (out.empty()) return Usage("no --out folder given");
  if (!period) return Usage("no contest period given (--start and --end)");
  // Equal start and end, a single minute, are accepted.
  if (*end < *start) return Usage("the period ends before it starts");
  options.period = *period;

  std::string error;
  // The country file is read and parsed before any log, so a bad --cty fails at once with status
  // 2.
  const std::optional<std::string> ctyText = score::ReadFileText(countryFile, &error);
  score::CountryFile countries;
  if (!ctyText || !countries.Load(*ctyText, error)) {
    std::fprintf(stderr, "kvaro-check: %s: %s\n", score::Printable(countryFile).c_str(), error.c_str());
    return 2;
  }

  Progress reading("reading");
  Loaded loaded = LoadLogs(paths, *period, reading);
  // The notes are printed only when no log could be read at all. Otherwise they travel in
  // checked.notes to the reports.
  if (loaded.logs.empty()) {
    for (const std::string& note : loaded.notes) std::fprintf(stderr, "kvaro-check: %s\n", score::Printable(note).c_str());
    std::fprintf(stderr, "kvaro-check: no log could be read\n");
    return 2;
  }
  Checked checked;
  checked.logs = std::move(loaded.logs);
  checked.notes = std::move(loaded.notes);
  // The loop below reads verdicts[i][j] as the verdict on QSO j of log i, so these verdicts are
  // indexed like checked.logs and their QSOs.
  checked.cross = CrossCheck(checked.logs, options);

  Progress scoring("scoring");
  PluginScorer scorer(countries, *period);
  // results is sized before the loop, so each `r` refers to a fixed slot.
  checked.results.resize(checked.logs.size());
  for (std::size_t i = 0; i < checked.logs.size(); ++i) {
    // The bar is drawn before log i is scored, so it shows the logs already done.
    scoring(i, checked.logs.size());
    const score::CabrilloLog& log = checked.logs[i].log;
    const std::vector<Verdict>& verdicts = checked.cross.verdicts[i];
    EntrantResult& r = checked.results[i];
    r.lines = log.qsos.size();
    // Every QSO starts as not good; only a Good verdict sets its flag.
    std::vector<bool> good(log.qsos.size());
    double lost = 0.0;
    for (std::size_t j = 0; j < verdicts.size(); ++j) {
      ++r.counts[static_cast<std::size_t>(verdicts[j].status)];
      good[j] = verdicts[j].status == Status::Good;
      // Busted exchanges add no penalty, though they count as errors below. Each NIL or busted
      // call costs the ratio times the points that scorer.Points gives that QSO.
      if (penalty > 0 && (verdicts[j].status == Status::Nil || verdicts[j].status == Status::BustedCall)) {
        lost += penalty * scorer.Points(log, log.qsos[j]);
      }
    }
    // X-QSO lines are left out of the base. For example, 100 lines with 4 X-QSO, 3 NIL, 2 busted
    // calls and 1 busted exchange give 6/96 = 0.0625.
    const std::size_t counted = r.lines - r.counts[static_cast<std::size_t>(Status::XQso)];
    const std::size_t errors = r.counts[static_cast<std::size_t>(Status::Nil)] +
                               r.counts[static_cast<std::size_t>(Status::BustedCall)] +
                               r.counts[static_cast<std::size_t>(Status::BustedExchange)];
    // A log whose lines are all X-QSO, or which has none, gets 0 rather than a division by zero.
    r.errorRate = counted ? static_cast<double>(errors) / static_cast<double>(counted) : 0.0;
    r.claimed = scorer.Score(log);
    // The claimed score counts every readable line, and the checked score only those flagged good.
    r.checked = scorer.Score(log, &good);
    if (r.checked && lost > 0) {
      // The loss is rounded half up and the points never drop below 0. The score is then rebuilt,
      // since the summary's score no longer matches: 500 points less 37.5 is 462, and with 40
      // multipliers that makes 18480.
      r.checked->points = std::max(0LL, r.checked->points - static_cast<long long>(lost + 0.5));
      r.checked->score = r.checked->points * r.checked->multipliers;
    }
  }
  // This final call, with done equal to total, draws the full bar and ends its line.
  scoring(checked.logs.size(), checked.logs.size());
  if (!WriteReports(out, checked, error)) {
    std::fprintf(stderr, "kvaro-check: %s\n", score::Printable(error).c_str());
    return 2;
  }
  // The summary goes to stdout, and progress and errors to stderr.
  std::fputs(SummaryParagraph(checked, out).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // An exception thrown anywhere in a run is printed by its message and ends the run with status
    // 2, like the other failures.
    return Check(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvaro-check: %s\n", score::Printable(e.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "kvaro-check: failed\n");
  }
  return 2;
}
