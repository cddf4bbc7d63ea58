// Finds and reads the entrants' Cabrillo logs: files, or every file in a
// folder and below it. Nothing is passed over in silence: every file or
// folder that is set aside is named in a note with the reason, and the walk
// goes on past a folder that cannot be read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/checker/cross_check.h"

namespace kvaro::checker {

struct Loaded {
  std::vector<Entrant> logs;  // one per CALLSIGN, in the order of their file names
  // Files and folders set aside, each with its reason: files that are no
  // logs, logs that cannot be checked, logs set aside for a later one of the
  // same call, links not followed, and what could not be read.
  std::vector<std::string> notes;
  // The notes of folders and files that may hold logs but could not be
  // read (they are among `notes` too): the check may lack entrants.
  std::vector<std::string> unread;
};

// One file read as a Cabrillo log: the entrant, or why it is none (the
// file cannot be read, `unread`, or it is no Cabrillo log).
struct LogFile {
  std::optional<Entrant> entrant;
  std::string why;
  bool unread = false;
};
// `categories`: the contest's (none: its own).
LogFile ReadLogFile(const std::string& file, const std::optional<readers::CabrilloPeriod>& period,
                    const readers::ContestCategories* categories = nullptr);

// Reads every log; `progress(done, total)` is called as it goes. Links to
// regular files are read; links to folders are not followed.
Loaded LoadLogs(const std::vector<std::string>& paths, const readers::CabrilloPeriod& period,
                const readers::ContestCategories* categories,
                const std::function<void(std::size_t, std::size_t)>& progress);

}  // namespace kvaro::checker
