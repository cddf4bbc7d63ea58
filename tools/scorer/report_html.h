// The operator's report as one self-contained HTML page (no network,
// nothing fetched), written from its model.
#pragma once

#include <string>

#include "tools/scorer/report_model.h"

namespace kvaro::scorer {

std::string ReportHtml(const ReportInput& input, const ReportModel& model);

// The model built from the input, and its page.
inline std::string ReportHtml(const ReportInput& input) {
  return ReportHtml(input, BuildReportModel(input));
}

}  // namespace kvaro::scorer
