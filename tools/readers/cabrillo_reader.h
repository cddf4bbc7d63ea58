// Reads Cabrillo logs, as the plug-in writes them (version 2.0, one CATEGORY
// line) and as contest programs write version 3.0 (CATEGORY-* tags): CR LF
// or LF line ends, tags in any letter case, any number of blanks between
// columns, QSO: and X-QSO: lines of the columns frequency (kHz, or a band
// designator at 50 MHz and up), mode, date, time, own call, report and
// exchange sent, worked call, report and exchange received, and a
// transmitter number when an eleventh column gives one. Every problem is
// reported with its line; a log with errors is read as far as it can be. The
// limits of limits.h hold: lines past kMaxLogLines are not read, a line
// longer than kMaxLineBytes is an error, and a CALLSIGN: that is not a
// callsign's shape is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/readers/cabrillo_qsos.h"
#include "tools/readers/categories.h"

namespace kvaro::readers {

struct CabrilloProblem {
  std::size_t line = 0;  // 0: the log as a whole
  bool error = false;    // else a warning
  std::string text;
  // A header value the contest does not know (a category none of the
  // contest's and no Cabrillo value): an error where the log is judged, a
  // warning where the operator only wants a score.
  bool header = false;
};

struct CabrilloLog {
  std::string version;   // of START-OF-LOG:
  std::string callsign;  // CALLSIGN:
  // The results group the log falls in: the contest's category whose
  // values it gives (a 2.0 CATEGORY: SOABAM, or 3.0 tags that say one
  // operator, all bands, MIXED), else the values of `categories` in the
  // order of its fields, joined by blanks ("MULTI-OP ASSISTED ALL HIGH
  // TWO" whatever the order and case of the tags), then a 2.0 CATEGORY text
  // that names nothing known, in capitals.
  std::string category;
  // From the CATEGORY-* tags of 3.0 (a value none of the tag's is a header
  // error, a tag given twice a warning, the later one holding) and from the
  // one CATEGORY: line of 2.0 ("SOABCW", "SINGLE-OP ALL LOW", "MULTI-TWO",
  // "SINGLE-OP-40M-QRP").
  CabrilloCategory categories;
  std::optional<long long> claimedScore;
  // The SOAPBOX: lines joined by blanks, at most kMaxSoapboxBytes of them
  // (the results print it beside the score).
  std::string soapbox;
  bool ended = false;  // END-OF-LOG: was there
  CabrilloQsos qsos;
  // In the order of their lines: at most kMaxProblemsListed errors and as
  // many warnings; the others are only counted.
  std::vector<CabrilloProblem> problems;
  std::size_t unlistedErrors = 0, unlistedWarnings = 0;

  bool HasErrors() const;
  // "N more errors and M more warnings are not listed", or empty.
  std::string UnlistedText() const;
};

// Whether the text is a Cabrillo log: its first line that is not blank
// begins with START-OF-LOG:, or it has a CALLSIGN: line and a QSO: line
// (a file whose first line was lost).
bool LooksLikeCabrillo(std::string_view text);

// A contest period's first and last minute, for the warnings about QSOs
// outside it.
struct CabrilloPeriod {
  UtcMinute first{}, last{};
};

// `categories`: the contest's; none, the contest's default list.
CabrilloLog ReadCabrillo(std::string_view text,
                         const std::optional<CabrilloPeriod>& period = std::nullopt,
                         const ContestCategories* categories = nullptr);

// Every problem of a log, one line each: "FILE:LINE: error: TEXT" (no
// ":LINE" for the log as a whole), then the count of those not listed; the
// data as it stands, for the caller to escape as its output needs.
std::vector<std::string> ProblemLines(const std::string& file, const CabrilloLog& log);

// Whether a callsign could be one: letters, digits and slashes, at least one
// of each of a letter and a digit, 3 to 15 characters.
bool IsPossibleCallsign(std::string_view call);

}  // namespace kvaro::readers
