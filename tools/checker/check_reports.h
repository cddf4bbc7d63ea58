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

// The names of the entrants' reports in ubn/, one per CALLSIGN in their
// order, safe on Linux and Windows and unique: the CALLSIGN in capitals with
// every character but A-Z and 0-9 made '_', at most kReportNameLength of
// them ("_" for none), '_' added to a Windows device name (CON, PRN, AUX,
// NUL, COM0-9, LPT0-9), and "-2", "-3", ... added to a name an earlier
// entrant has; then ".txt".
inline constexpr std::size_t kReportNameLength = 40;
std::vector<std::string> ReportNames(const std::vector<std::string>& callsigns);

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

// Every problem of the reader, one line each: "FILE:LINE: error: TEXT",
// then the count of those not listed; the data as it stands, for the
// caller to escape as its output needs.
std::vector<std::string> ProblemLines(const Entrant& entrant);

}  // namespace kvaro::checker
