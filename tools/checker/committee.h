// The committee's files read for a check: the super-check-partial list, the
// lists of calls (good, bad, incomplete logs, logs used as evidence only,
// disqualified logs) and when each log came in; and the standing of each
// entrant they give.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/checker/check_options.h"

namespace kvaro::checker {

// A list of calls: one a line, blanks around it and a carriage return
// dropped, in capitals; empty lines and lines that begin with '#' are
// skipped, and so is the rest of a line after a '#'. Nothing, with `error`
// "FILE: reason" or "FILE:LINE: reason", when the file cannot be read or a
// line holds more than one word.
std::optional<CallSet> ReadCallList(const std::string& path, std::string& error);

// When each log came in: "CALLSIGN,YYYY-MM-DD HHMM" a line (UTC), calls in
// capitals; blank lines, '#' lines and a first line that is no such line
// (a header) are skipped. Nothing, with `error`, for a file that cannot be
// read or another line that is not of that form.
std::optional<std::map<std::string, UtcMinute>> ReadReceived(const std::string& path,
                                                             std::string& error);

// The lists the command names, read into it: the super-check-partial list
// (a file that cannot be read adds a warning), the good and bad calls, the
// incomplete logs, the rulings, the operating-time rule. False, with
// `error` in one line, when a list cannot be read.
struct CommitteeLists {
  CallSet doNotCheck, disqualified;
  std::map<std::string, UtcMinute> received;
};
bool LoadCommitteeFiles(CheckCommand& command, CommitteeLists& lists,
                        std::vector<std::string>& warnings, std::string& error);

// The contest's categories of --categories, read into the command; true
// without one. False, with `error` in one line, for a file that cannot be
// read or is no list of categories.
bool LoadCategories(CheckCommand& command, std::string& error);

// Each log's standing. A late log, one given as evidence only and a
// disqualified one become checklogs (their CATEGORY-OPERATOR is set so):
// checked and evidence for the others, never ranked.
std::vector<Standing> ApplyStandings(const CommitteeLists& lists,
                                     const std::optional<UtcMinute>& deadline,
                                     std::vector<Entrant>& logs);

}  // namespace kvaro::checker
