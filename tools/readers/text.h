// Texts read from logs: serial numbers, and data made fit for a terminal, a
// text file or a message.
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

// A line of a text file made of data: control bytes (below 32, and 127)
// written as escapes ("\x1B"), everything else as it is, so that the data
// can neither break the line nor drive a terminal that shows the file.
std::string ControlsEscaped(std::string_view data);

// Text of several lines, such as the plug-in's summary, fit for a terminal:
// printable ASCII, tabs, line breaks and well-formed UTF-8 stay as they are;
// every other byte (escape and other control characters, DEL, the C1
// controls, bytes that are not UTF-8) is written as an escape ("\x1B"), as
// Printable writes it, so that no data moves the cursor, clears the screen
// or sets a window's title.
std::string TerminalText(std::string_view text);

// Data as a message quotes it: at most kMaxQuotedBytes of it, then "..."
// when there was more. Not escaped: the message is, once, where it is shown.
std::string Quoted(std::string_view data);

}  // namespace kvaro::readers
