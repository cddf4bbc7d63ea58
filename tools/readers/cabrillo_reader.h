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

namespace kvaro::readers {

// The categories of a log, each value normalised (upper case, as Cabrillo
// 3.0 names it); empty when the log does not give it.
struct CabrilloCategory {
  std::string operatorKind, assisted, band, mode, power, station, transmitter, time, overlay;

  bool Checklog() const { return operatorKind == "CHECKLOG"; }
  // The hours of a TIME category ("6-HOURS": 6); 0 without one.
  int Hours() const;
};

struct CabrilloProblem {
  std::size_t line = 0;  // 0: the log as a whole
  bool error = false;    // else a warning
  std::string text;
};

struct CabrilloLog {
  std::string version;   // of START-OF-LOG:
  std::string callsign;  // CALLSIGN:
  // The text that groups the results: the values of `categories` in the
  // order of its fields, joined by blanks ("SINGLE-OP ALL LOW CW" whatever
  // the order and case of the tags); a 2.0 CATEGORY: that names no category
  // ("SOAB") follows in capitals, and the log has a warning for it.
  std::string category;
  // From the CATEGORY-* tags of 3.0 (a value none of the tag's is an error,
  // a tag given twice a warning, the later one holding) and from the one
  // CATEGORY: line of 2.0 ("SINGLE-OP ALL LOW", "MULTI-TWO",
  // "SINGLE-OP-40M-QRP").
  CabrilloCategory categories;
  std::optional<long long> claimedScore;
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
// begins with START-OF-LOG:.
bool LooksLikeCabrillo(std::string_view text);

// The OLE dates of a period's first and last minute, for the warnings about
// QSOs outside it.
struct CabrilloPeriod {
  double first = 0.0, last = 0.0;
};

CabrilloLog ReadCabrillo(std::string_view text,
                         const std::optional<CabrilloPeriod>& period = std::nullopt);

// Whether a callsign could be one: letters, digits and slashes, at least one
// of each of a letter and a digit, 3 to 15 characters.
bool IsPossibleCallsign(std::string_view call);

}  // namespace kvaro::readers
