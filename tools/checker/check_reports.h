// What the checker writes: every QSO line's status, every entrant's result
// (CSV and one offline HTML page), each entrant's report of uniques, busted
// calls and NILs with the evidence, and every problem the reader found.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/checker/output_folder.h"
#include "tools/checker/results.h"

namespace kvaro::checker {

// Writes qsos.csv, results.csv, results.html, ubn/CALL.txt, errors.txt,
// missing.csv and most-costly.csv
// into `folder` and puts it in place; false with `error` set when a file
// cannot be written.
bool WriteReports(OutputFolder& folder, const Checked& checked, std::string& error);

using QsoLine = readers::CabrilloQsos::Line;

// A QSO line as the reports quote it: "2023-06-17 1200 20m CW K1ZZ sent 599
// 001 received 599 012".
std::string Describe(QsoLine q);

// ubn/CALL.txt: one entrant's report, its control bytes escaped (the robot
// shows it to the entrant).
std::string EntrantReport(const Checked& c, std::size_t log);

// An entrant whose category, place or checked score differs between two
// standings.csv files (the one published and the last check's), or who is
// in one of them only (its figures in the other empty).
struct StandingChange {
  std::string callsign, categoryBefore, categoryNow, placeBefore, placeNow, scoreBefore, scoreNow;
};
std::vector<StandingChange> StandingsChanges(std::string_view published, std::string_view now);

// A text cell of a CSV file: one that a spreadsheet would take for a
// formula (it begins with =, +, -, @, a tab or a carriage return) gets a
// leading ', and a cell with a comma, a quote, a line break or that ' is
// quoted.
std::string CsvText(const std::string& text);

// The multipliers a log lost: those of its bands as filed less those of its
// checked QSOs (before the penalty, which takes points only).
long long MultipliersLost(const EntrantResult& r);

// The one paragraph for the terminal.
std::string SummaryParagraph(const Checked& checked, const std::string& dir);

}  // namespace kvaro::checker
