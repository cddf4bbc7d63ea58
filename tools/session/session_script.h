// The host emulator's session scripts: one export call per line, fields
// separated by tabs, so that tests and the scorer drive the plug-in exactly
// as the host logger does. The host emulator plays them through KVARO.dll,
// the golden tests through the native exports, and the scorer writes them
// for its replay under Wine.
//
//   names plain|decorated     call the exports through these names from now on
//   sets                      GetNumberOfSets, then GetSetName for each set
//   setname N                 GetSetName(N)
//   setup                     SetupSet0; the message box is answered
//   exchgcount                GetExchgCount0
//   reset EXPORT CALL START END PREFIX REGION
//   add CALL TIME FREQHZ MODE RSTSENT RSTRCVD EXCHSENT EXCHRCVD PREFIX REGION BAND
//   remove (the fields of add)
//   check CALL MODE PREFIX BAND
//   valid EXCHANGE
//   result                    GetResult0; prints the result, then the summary
//   dialog type ID TEXT       plan the next entrant dialog: put TEXT into
//   dialog pick ITEM            control ID, choose a category item, save a
//   dialog shot FILE            picture of the dialog, and end it with ok,
//   dialog press HOW            cancel, escape or close (default: ok); the
//                               plan holds until the next reset
//   template ID               describe the library's dialog template ID
//   write FILE TEXT           create FILE holding TEXT
//   readonly FILE             write-protect FILE (its read-only attribute)
//   print FILE                print FILE's bytes between two marker lines
//   save FILE                 write the last summary's text into FILE, byte for byte
//   stable                    whether the last summary's text is unchanged
//
// START, END and TIME are OLE dates ("41440.5"), or "null" or "invalid". In
// TEXT, \r, \n, \t and \\ stand for CR, LF, tab and backslash. Lines that
// are empty or begin with "#" are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ole_date_time.h"

namespace kvaro::session {

using Fields = std::vector<std::string>;

// A line's fields, split at every tab.
Fields SplitFields(std::string_view line);

// A TEXT field: CR, LF, tab and backslash as \r, \n, \t and \\, and back.
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view text);

// A date field: an OLE date written so that it reads back exactly, or
// "null" or "invalid".
std::string FormatDate(double oleDate);
COleDateTime ParseDate(const std::string& field);

// Calls `line` with the number (1 for the first) and the fields of every
// line that is neither empty nor a comment; a line's CR before its LF is
// dropped. Stops when `line` returns false, and returns whether none did.
bool ForEachLine(std::string_view script, const std::function<bool(int, const Fields&)>& line);

// reset EXPORT CALL START END PREFIX REGION
struct ResetLine {
  int exportFlag = 0;
  std::string call;
  COleDateTime start, end;
  std::string prefix, region;
};

// add (or remove) CALL TIME FREQHZ MODE RSTSENT RSTRCVD EXCHSENT EXCHRCVD PREFIX REGION BAND
struct ContactLine {
  std::string call;
  COleDateTime time;
  std::uint32_t freqHz = 0;
  std::string mode, rstSent, rstReceived, exchgSent, exchgReceived, prefix, region, band;
};

// check CALL MODE PREFIX BAND
struct CheckLine {
  std::string call, mode, prefix, band;
};

// The line's call, or nothing when its fields do not fit the command.
std::optional<ResetLine> ParseReset(const Fields& f);
std::optional<ContactLine> ParseContact(const Fields& f);  // an add or a remove line
std::optional<CheckLine> ParseCheck(const Fields& f);

// The lines, each ending with "\n".
std::string ResetText(const ResetLine& reset);
std::string ContactText(const char* command,
                        const ContactLine& contact);  // command: "add" or "remove"
std::string CheckText(const CheckLine& check);
std::string DialogTypeText(int controlId, std::string_view text);

}  // namespace kvaro::session
