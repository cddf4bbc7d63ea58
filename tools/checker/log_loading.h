// Finds and reads the entrants' Cabrillo logs: files, or every file in a
// folder and below it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/checker/cross_check.h"

namespace kvaro::checker {

struct Loaded {
  std::vector<Entrant> logs;  // one per CALLSIGN, in the order of their file names
  std::vector<std::string>
      notes;  // files that are no logs, and logs set aside for another of the same call
};

// Reads every log; `progress(done, total)` is called as it goes.
Loaded LoadLogs(const std::vector<std::string>& paths, const readers::CabrilloPeriod& period,
                const std::function<void(std::size_t, std::size_t)>& progress);

}  // namespace kvaro::checker
