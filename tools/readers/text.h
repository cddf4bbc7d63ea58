// Texts read from logs: serial numbers, and data made fit for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace kvaro::readers {

// A serial number: digits only, few enough to compare as a number.
inline bool IsSerialNumber(std::string_view s) { return s.size() < 10 && AllDigits(s); }

// The bytes as one line of plain ASCII: every byte outside printable ASCII,
// and the backslash, written as an escape ("\x0A", "\\"), so that no
// data reaches a terminal raw.
std::string Printable(std::string_view data);

}  // namespace kvaro::readers
