// The files of a check, each made by itself from the checked contest: the
// parts of WriteReports (check_reports.h), for the checker alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/checker/output_folder.h"
#include "tools/checker/results.h"

namespace kvaro::checker {

using QsoLine = readers::CabrilloQsos::Line;

// How the committee's files stand a log; as it is without them.
Standing StandingOf(const Checked& c, std::size_t i);

// qsos.csv, a few megabytes at a time (OutputFolder::Write's chunks).
OutputFolder::Chunks QsosCsv(const Checked& c);

// results.csv and results.html: every entrant by category, then the
// checklogs.
std::string ResultsCsv(const Checked& c);
// The results for publication, the page and its CSV (standings.csv) from
// the same data: per category the places, callsigns, claimed and checked
// scores, QSOs, multipliers, error rates and soapboxes; then the checklogs
// by callsign.
std::string ResultsHtml(const Checked& c);
std::string StandingsCsv(const Checked& c);

// missing.csv and most-costly.csv.
std::string MissingCsv(const Checked& c);
std::string MostCostlyCsv(const Checked& c);

}  // namespace kvaro::checker
