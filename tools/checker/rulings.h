// The committee's rulings on single QSOs: a file of lines
//   callsign,time,band,call,status,reason
// (CSV; the log's callsign, the QSO's time as the log gives it,
// "YYYY-MM-DD HHMM", its band as the reports name it, "20m", the worked
// call, the status it is to have, one of the checker's, and the reason,
// which the entrant's report shows). A first line that begins with
// "callsign," is a header; blank lines and lines that begin with '#' are
// skipped. The robot's review pages write the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/checker/cross_check.h"

namespace kvaro::checker {

// The cells of one line of a CSV file the checker reads or writes: quoted
// cells may hold commas and doubled quotes. False for a quote left open.
bool CsvCells(std::string_view line, std::vector<std::string>& cells);

// Nothing, with `error` "FILE:LINE: reason", for a file that is none such.
std::optional<std::vector<Ruling>> ReadRulings(std::string_view text, const std::string& file,
                                               std::string& error);

// One ruling as a line of that file, with its line end.
std::string RulingLine(const Ruling& ruling);

}  // namespace kvaro::checker
