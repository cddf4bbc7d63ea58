// What the checker writes: every QSO line's status, every entrant's result
// (CSV and one offline HTML page), each entrant's report of uniques, busted
// calls and NILs with the evidence, and every problem the reader found.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/checker/results.h"

namespace kvaro::checker {

// Writes qsos.csv, results.csv, results.html, ubn/CALL.txt and errors.txt
// into `dir`; false with `error` set when a file cannot be written.
bool WriteReports(const std::string& dir, const Checked& checked, std::string& error);

// The one paragraph for the terminal.
std::string SummaryParagraph(const Checked& checked, const std::string& dir);

// Every problem of the reader, one line each: "FILE:LINE: error: TEXT".
std::string ProblemLines(const Entrant& entrant);

}  // namespace kvaro::checker
