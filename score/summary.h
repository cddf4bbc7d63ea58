// The summary text: title, one row per band, total row and claimed score;
// written by the plug-in, and read back by the tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/band_list.h"
#include "log/qso_log.h"
#include "score/points.h"

namespace kvaro {

struct SummaryTitle {
  std::string_view startDayMonth;  // first placeholder of the period
  std::string_view endDate;        // second placeholder of the period
  std::string_view contestant;
};

struct Summary {
  std::string text;
  std::int32_t score = 0;
};

// Orders `bands` in place (it stays ordered), then counts every band from the
// log. The text ends right after the score, with no line end.
Summary BuildSummary(const SummaryTitle& title, const OwnStation& own, const QsoLog& log,
                     BandList& bands);

// The score line, "Score: POINTS*(DXCC+GREEK) = SCORE".
struct SummaryScore {
  std::int64_t points = 0, dxcc = 0, greekStations = 0, score = 0;
};

// One band's row: its QSOs and points, the QSOs per mode, its distinct
// prefixes (DXCC, a multiplier) and its QSOs with Greek stations.
struct SummaryRow {
  std::string band;
  std::int64_t qsos = 0, points = 0, cw = 0, ssb = 0, rtty = 0, dxcc = 0, greekQsos = 0;
};

// A summary text as BuildSummary wrote it.
struct SummaryText {
  std::vector<std::string> lines;     // every line, without its line end
  std::vector<std::string> bands;     // the band of each row, in the summary's order
  std::vector<SummaryRow> rows;       // the band rows whose figures read as numbers
  std::optional<SummaryScore> score;  // nothing when the last line is no score line
};

SummaryText ReadSummary(std::string_view text);

}  // namespace kvaro
