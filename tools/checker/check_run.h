// One check of logs already read: each log's standing from the committee's
// lists, the cross-check, and every entrant's result scored with the
// plug-in's core. kvaro-check runs it on the files it walks, the robot on
// the logs it holds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/checker/check_options.h"
#include "tools/checker/committee.h"
#include "tools/readers/country_file.h"

namespace kvaro::checker {

// Called as the check goes: the stage ("cross-checking", "scoring") and,
// where it is counted, how far it is.
using StageProgress = std::function<void(const char* stage, std::size_t done, std::size_t total)>;

Checked CheckLogs(std::vector<Entrant> logs, std::vector<std::string> notes,
                  const CheckCommand& command, const CommitteeLists& lists,
                  const readers::CountryFile& countries, const StageProgress& progress);

}  // namespace kvaro::checker
