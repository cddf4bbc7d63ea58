/*
 * Turns kvaro-check's command line into a CheckCommand, or into the one message the caller prints
 * above kCheckUsage. ParseCheckCommand starts from DefaultCheckCommand and gives program::Options
 * a handler for each option, and each handler writes straight into that command or into the local
 * start and end minutes. After the parse it checks the pairings and requirements that no single
 * option can judge. Number and Minutes read every numeric value, so each bound is inclusive and
 * text with any other form is refused.
 */
#include "tools/checker/check_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/utc_minute.h"
#include "tools/checker/operating_time.h"
#include "tools/program/options.h"
#include "tools/readers/country_file.h"
#include "tools/readers/file_text.h"
#include "tools/readers/known_calls.h"

namespace kvaro::checker {
namespace {

// A day; the contest's period is shorter.
constexpr int kMaxWindowMinutes = 1440;
// Penalty ratios above this are refused; the range text below prints it as the whole number 100.
constexpr double kMaxPenalty = 100;

// A finite decimal number and nothing else: no blanks, no trailing letters,
// no "nan", "inf" or hexadecimal forms.
std::optional<double> Number(const std::string& text) {
  // strtod also reads leading blanks, "nan", "inf" and hexadecimal like "0x1p3". This character
  // list shuts those out. Strings still made of these characters but malformed, such as "1e" or
  // "--1", leave `rest` on an unread character and fail below.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return std::nullopt;
  // errno is cleared first so that an ERANGE left by an earlier call can't reject this one.
  // Overflow such as "1e999" sets it here.
  errno = 0;
  char* rest = nullptr;
  const double value = std::strtod(text.c_str(), &rest);
  if (*rest != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole minutes from `low` to `high`.
std::optional<int> Minutes(const std::string& text, int low, int high) {
  const std::optional<double> value = Number(text);
  // "5.0" passes as 5, while "5.5" fails the floor test. Both bounds are inclusive, so with
  // 1..1440 the values "1" and "1440" pass and "0" fails.
  if (!value || *value != std::floor(*value) || *value < low || *value > high) return std::nullopt;
  return static_cast<int>(*value);
}

// The options that name a file, and where each goes.
std::string* FileOption(CheckCommand& c, const std::string& arg) {
  // The pointer aims into `c`, so a handler built from it fills that command's field. Unknown
  // names give nullptr; the loop in ParseCheckCommand passes only the nine names listed here.
  if (arg == "--scp") return &c.scpFile;
  if (arg == "--good-calls") return &c.goodCallsFile;
  if (arg == "--bad-calls") return &c.badCallsFile;
  if (arg == "--incomplete") return &c.incompleteFile;
  if (arg == "--do-not-check") return &c.doNotCheckFile;
  if (arg == "--disqualified") return &c.disqualifiedFile;
  if (arg == "--received") return &c.receivedFile;
  if (arg == "--rulings") return &c.rulingsFile;
  if (arg == "--categories") return &c.categoriesFile;
  return nullptr;
}

// Calls worked by this many logs at most: a contest has fewer.
constexpr int kMaxMissingMin = 1000000;

}  // namespace

// --help prints this on stdout, and a usage error prints it on stderr after the message
// (tools/checker/check_main.cpp).
const char* const kCheckUsage =
    "usage: kvaro-check --out DIR --start \"YYYY-MM-DD HHMM\" --end \"YYYY-MM-DD HHMM\" [OPTIONS] LOGS...\n"
    "       kvaro-check --lint [--start ... --end ...] FILE...\n"
    "Checks the entrants' Cabrillo logs (files, or folders of them) against each other.\n"
    "  --out DIR        where the results go: qsos.csv, results.csv, results.html, standings.csv,\n"
    "                   ubn/, errors.txt, missing.csv, most-costly.csv;\n"
    "                   a new folder, an empty one or an earlier run's (marked by DIR/.kvaro-check),\n"
    "                   replaced as a whole once every file is written; DIR.lock keeps out a\n"
    "                   second run at the same time\n"
    "  --start, --end   the contest period's first and last minute (UTC), as QSO lines write them\n"
    "  --window MIN     how far apart two logs' times of one QSO may be after each log's clock\n"
    "                   correction (default 5; whole minutes, 1 to 1440)\n"
    "  --penalty RATIO  each NIL and busted call also costs RATIO times its points (default 0;\n"
    "                   a number from 0 to 100)\n"
    "  --cty FILE       country file (default /usr/share/hamradio-files/cty.dat; on Windows\n"
    "                   cty.dat beside the program)\n"
    "  --scp FILE       super-check-partial list: a call one log alone worked is a unique only\n"
    "                   when the list lacks it (default /usr/share/hamradio-files/MASTER.SCP,\n"
    "                   on Windows beside the program;\n"
    "                   one that cannot be read is a warning, and every such call a unique)\n"
    "  --clock-matches N\n"
    "                   a log's clock is moved only when N or more QSOs that match without doubt\n"
    "                   agree on the offset, more than half of them (default 3; 1 to 1000)\n"
    "  --check-rst      judge the signal report as a part of the exchange (the contest's exchange\n"
    "                   is the serial number; by default the report is not judged)\n"
    "  --uniques credit|remove\n"
    "                   whether a unique scores as a good QSO (credit, the default) or nothing\n"
    "  --good-calls FILE, --bad-calls FILE\n"
    "                   calls that are right, or wrong, whatever the logs say (one a line,\n"
    "                   # begins a comment)\n"
    "  --incomplete FILE    calls whose logs are incomplete: their partners get no NIL from them\n"
    "  --do-not-check FILE  calls whose logs are evidence only, like checklogs: neither checked\n"
    "                   for a score nor ranked\n"
    "  --disqualified FILE  calls whose logs are checked and listed as disqualified, not ranked\n"
    "  --received FILE --deadline \"YYYY-MM-DD HHMM\"\n"
    "                   when each log came in (CSV: callsign,YYYY-MM-DD HHMM, UTC); a log that\n"
    "                   came in after the deadline is marked late and becomes a checklog\n"
    "  --operating-time [MIN]\n"
    "                   a log of a 6-, 8-, 12- or 24-HOURS category counts only its QSOs within\n"
    "                   those hours of operating periods, which a pause of MIN minutes or more\n"
    "                   separates (default 60); the rest are out-of-time\n"
    "  --missing-min N  missing.csv lists the calls without a log that N or more logs worked\n"
    "                   (default 5)\n"
    "  --rulings FILE   the committee's rulings on single QSOs, applied after the check (CSV:\n"
    "                   callsign,YYYY-MM-DD HHMM,band,call,status,reason); each shows in the\n"
    "                   entrant's report with its reason\n"
    "  --categories FILE\n"
    "                   the contest's categories: one a line, its name and the Cabrillo 3.0\n"
    "                   values that fall under it (NAME OPERATOR=SINGLE-OP BAND=ALL MODE=CW);\n"
    "                   by default SOABAM, SOABRTTY, SOABSSB and SOABCW (--lint reads it too)\n"
    "  --lint           only read the logs and print their problems, with file and line\n"
    "Exit status: 0 checked (lint: no errors), 1 usage error, 2 no log could be read, the country file\n"
    "cannot be read, DIR is busy or not a results folder, or the results cannot be written (lint:\n"
    "errors found), 3 checked, but a folder or file that may hold a log could not be read.\n";

// Both c.period and c.options.period get the same period, and the two must agree.
// ParseCheckCommand sets both again once its own period is known.
CheckCommand DefaultCheckCommand(const std::string& out, const readers::CabrilloPeriod& period) {
  CheckCommand c;
  c.countryFile = readers::DefaultListFile(readers::kDebianCountryFile);
  c.scpFile = readers::DefaultListFile(readers::kDebianScpFile);
  c.out = out;
  c.period = period;
  c.options.period = period;
  return c;
}

std::variant<CheckCommand, std::string> ParseCheckCommand(int argc, char** argv) {
  using Error = program::Options::Error;
  // The default period built from {} is not a real contest period, so it is cleared here. Only a
  // --start and --end given together set it again.
  CheckCommand c = DefaultCheckCommand({}, {});
  c.period.reset();
  std::optional<UtcMinute> start, end;
  // Makes a handler that writes into `out` by reference: the local start or end, or c.deadline,
  // all of which outlive options.Parse. Bad text leaves `out` empty and returns the message.
  const auto minute = [](std::optional<UtcMinute>& out, const char* name) {
    return [&out, name](const std::string& v) -> Error {
      out = ParseMinuteText(v);
      if (!out) return std::string(name) + " " + v + " is not \"YYYY-MM-DD HHMM\"";
      return std::nullopt;
    };
  };
  // Any text is taken as the file name; whether the file can be read is found out only when it is
  // loaded.
  const auto file = [](std::string& out) {
    return [&out](const std::string& v) -> Error {
      out = v;
      return std::nullopt;
    };
  };
  // Each range text is built once and used twice: for a missing value and in the handler's own
  // message for a bad one.
  const std::string windowRange = "whole minutes from 1 to " + std::to_string(kMaxWindowMinutes);
  const std::string penaltyRange =
      "a ratio from 0 to " + std::to_string(static_cast<int>(kMaxPenalty));
  const std::string missingRange = "a whole number from 1 to " + std::to_string(kMaxMissingMin);
  program::Options options;
  options
      .Switch(
          {"--help", "-h"}, [&c] { c.help = true; }, true)
      .Switch({"--lint"}, [&c] { c.lint = true; })
      .Switch({"--check-rst"}, [&c] { c.options.checkRst = true; })
      .Value({"--out"}, "needs a value", file(c.out))
      .Value({"--cty"}, "needs a value", file(c.countryFile))
      .Value({"--start"}, "needs a time", minute(start, "--start"))
      .Value({"--end"}, "needs a time", minute(end, "--end"))
      .Value({"--deadline"}, "needs a time", minute(c.deadline, "--deadline"))
      .Value({"--window"}, "needs " + windowRange,
             [&](const std::string& v) -> Error {
               // This repeats the Minutes test inline. "5" sets 5, and "0", "1441" and "2.5" all
               // give the range message.
               const std::optional<double> minutes = Number(v);
               if (!minutes || *minutes != std::floor(*minutes) || *minutes < 1 ||
                   *minutes > kMaxWindowMinutes)
                 return "--window needs " + windowRange;
               c.options.windowMinutes = static_cast<int>(*minutes);
               return std::nullopt;
             })
      .Value({"--penalty"}, "needs " + penaltyRange,
             [&](const std::string& v) -> Error {
               // Fractions are allowed here, so "0.5" costs half a QSO's points for each NIL and
               // busted call. Both 0 and 100 are accepted.
               const std::optional<double> ratio = Number(v);
               if (!ratio || *ratio < 0 || *ratio > kMaxPenalty)
                 return "--penalty needs " + penaltyRange;
               c.scoring.penalty = *ratio;
               return std::nullopt;
             })
      .Value({"--uniques"}, "needs credit or remove",
             [&c](const std::string& v) -> Error {
               // The match is exact, so "Credit" or "CREDIT" is refused.
               if (v != "credit" && v != "remove")
                 return std::string("--uniques needs credit or remove");
               c.scoring.uniques = v == "credit" ? Uniques::Credit : Uniques::Remove;
               return std::nullopt;
             })
      .OptionalValue(
          {"--operating-time"}, [](const std::string& v) { return Number(v).has_value(); },
          [&c](const std::optional<std::string>& v) -> Error {
            // The value is optional: a number after the option is its value.
            c.offTimeMinutes = v ? Minutes(*v, 1, kMaxWindowMinutes) : kDefaultOffTimeMinutes;
            // The option takes the next argument as its value only when Number accepts it, so
            // "--operating-time logs/" leaves logs/ as a log path. A number such as "1e9" or
            // "30.5" is taken as the value, though, and then fails Minutes here rather than being
            // read as a path.
            if (!c.offTimeMinutes) {
              return "--operating-time needs whole minutes from 1 to " +
                     std::to_string(kMaxWindowMinutes);
            }
            return std::nullopt;
          })
      .Value({"--missing-min"}, "needs " + missingRange,
             [&](const std::string& v) -> Error {
               // Minutes is reused for a plain count; its whole-number and range tests fit a
               // number of logs just as they fit minutes.
               const std::optional<int> n = Minutes(v, 1, kMaxMissingMin);
               if (!n) return "--missing-min needs " + missingRange;
               c.missingMin = *n;
               return std::nullopt;
             })
      .Value({"--clock-matches"}, "needs a whole number from 1 to 1000",
             [&c](const std::string& v) -> Error {
               // The parsed int is at least 1 here, so the cast to size_t can't wrap.
               const std::optional<int> n = Minutes(v, 1, 1000);
               if (!n) return std::string("--clock-matches needs a whole number from 1 to 1000");
               c.options.clockMatches = static_cast<std::size_t>(*n);
               return std::nullopt;
             })
      .Others([&c](const std::string& path) -> Error {
        // Every argument that no option claims is a log file or folder, kept in command-line
        // order.
        c.paths.push_back(path);
        return std::nullopt;
      });
  // These nine names are exactly those FileOption knows, so the dereference of its result never
  // meets nullptr.
  for (const char* name : {"--scp", "--good-calls", "--bad-calls", "--incomplete", "--do-not-check",
                           "--disqualified", "--received", "--rulings", "--categories"}) {
    options.Value({name}, "needs a file", file(*FileOption(c, name)), true);
  }
  // The first error that Parse reports becomes the usage message.
  if (const Error error = options.Parse(argc, argv)) return *error;
  // Help returns before any requirement, so "kvaro-check --help" alone succeeds.
  if (c.help) return c;
  // Logs are required even for --lint.
  if (c.paths.empty()) return std::string("no logs given");
  if (start.has_value() != end.has_value()) return std::string("--start and --end go together");
  // The period is set only when both ends were given. The test above has already refused a lone
  // --start or --end.
  if (start) c.period = readers::CabrilloPeriod{*start, *end};
  // Lint stops here, so it needs no --out, no period and no --received/--deadline pairing.
  if (c.lint) return c;
  if (c.out.empty()) return std::string("no --out folder given");
  if (!c.period) return std::string("no contest period given (--start and --end)");
  // A period whose start equals its end, a single minute, is accepted.
  if (*end < *start) return std::string("the period ends before it starts");
  // The check fails when exactly one of the two is given. --received FILE without --deadline has a
  // non-empty file and no deadline, and so fails. An empty file name counts as not given.
  if (c.receivedFile.empty() != !c.deadline)
    return std::string("--received and --deadline go together");
  // The options handed to the cross-check get the same period that the rest of the run uses.
  c.options.period = *c.period;
  return c;
}

}  // namespace kvaro::checker
