// The columns of a Cabrillo QSO line that lacks one, told by the shapes of
// the others, so that no field is read from another's column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvaro::readers {

// What a line of nine columns lacks: the line's problem (none, a warning,
// or an error when the line cannot be read).
struct MissingColumn {
  bool error = false;
  std::string problem;
};

// A QSO line of nine columns (after "QSO:") lacks one. The date is the
// third column unless the frequency or the mode is missing, which makes the
// line unreadable; else the calls' places tell which side lacks a column,
// and that side's one column is its report when it is a report as logs
// write them (59, 599, 5NN), else its exchange; a line without its own call
// takes CALLSIGN's. The missing column is put into `columns` empty; an
// error when the line cannot be read or its columns do not tell. A missing
// exchange is no problem here: the line's other checks warn of it.
MissingColumn FillMissingColumn(std::vector<std::string_view>& columns);

}  // namespace kvaro::readers
