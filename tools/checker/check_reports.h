// What the checker writes: every QSO line's status, every entrant's result
// (CSV and one offline HTML page), each entrant's report of uniques, busted
// calls and NILs with the evidence, and every problem the reader found.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/checker/output_folder.h"
#include "tools/checker/results.h"

namespace kvaro::checker {

// Writes qsos.csv, results.csv, results.html, ubn/CALL.txt, errors.txt,
// missing.csv and most-costly.csv
// into `folder` and puts it in place; false with `error` set when a file
// cannot be written.
bool WriteReports(OutputFolder& folder, const Checked& checked, std::string& error);

// ubn/CALL.txt: one entrant's report, its control bytes escaped (the robot
// shows it to the entrant).
std::string EntrantReport(const Checked& c, std::size_t log);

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
