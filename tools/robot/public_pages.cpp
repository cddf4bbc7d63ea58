// The entrants' pages that change nothing: the upload form, the logs
// received, the published results and each entrant's report.
#include "tools/robot/robot_handlers.h"

#include "base/ascii.h"
#include "tools/pages/file_names.h"

namespace kvaro::robot {

void HomePage(Robot& robot, const Request&, Response& res) {
  // The upload form depends only on the contest, not on the store.
  Page(res, 200, UploadPage(robot.Contest()));
}

void ReceivedList(Robot& robot, const Request&, Response& res) {
  std::string error;
  // A store error goes to StoreFailed instead of showing an empty list.
  const std::vector<StoredLog> active = robot.store.Active(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 200, ReceivedPage(robot.Contest(), active));
}

void ReceivedListJson(Robot& robot, const Request&, Response& res) {
  std::string error;
  const std::vector<StoredLog> active = robot.store.Active(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  // The JSON uses the same active logs as the HTML list.
  res.contentType = "application/json";
  res.body = ReceivedJson(robot.Contest(), active);
}

void PublishedResults(Robot& robot, const Request&, Response& res) {
  std::string error;
  // A stored results page is served as it is. No setting and no error means nothing is published
  // yet, so the notice below is shown.
  if (const auto page = robot.store.Setting("published_results", error))
    return Page(res, 200, *page);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 200,
       NoticePage("Results",
                  "The results have not been published yet. They appear here once "
                  "the committee has checked the logs."));
}

namespace {

// The entrant's report that the request's receipt code opens: false when
// it answered otherwise (the form again, or a store failure).
bool FindReport(Robot& robot, const Request& req, Response& res, EntrantReport& report,
                std::string& code) {
  code = std::string(Trim(req.Param("code")));
  std::string error;
  // Results count as published when "published_unix" exists, which Publish sets in the same
  // transaction as the reports.
  const bool published = robot.store.Setting("published_unix", error).has_value();
  if (!error.empty()) {
    robot.StoreFailed(res, error);
    return false;
  }
  // Before publishing, or with no code given, the form is shown with status 200 and no message.
  if (!published || code.empty()) {
    Page(res, 200, ReportFormPage(published, ""));
    return false;
  }
  std::optional<EntrantReport> found;
  // A code longer than 2 * kReceiptCodeBytes + 8 (40 characters) is not looked up at all; it falls
  // through to the 404 below.
  if (code.size() <= 2 * kReceiptCodeBytes + 8) found = robot.store.PublishedReport(code, error);
  if (!error.empty()) {
    robot.StoreFailed(res, error);
    return false;
  }
  // Whether the code is unknown or its log has no report, the entrant gets the same 404 form.
  if (!found) {
    Page(res, 404,
         ReportFormPage(true,
                        "No published report belongs to that receipt code. Give the code of "
                        "your log's receipt as it was shown; a log sent after the check, or "
                        "kept aside for the committee, has no report yet."));
    return false;
  }
  report = std::move(*found);
  return true;
}

}  // namespace

void ReportPage(Robot& robot, const Request& req, Response& res) {
  EntrantReport report;
  std::string code;
  if (FindReport(robot, req, res, report, code)) Page(res, 200, EntrantReportPage(report, code));
}

void ReportText(Robot& robot, const Request& req, Response& res) {
  EntrantReport report;
  std::string code;
  if (!FindReport(robot, req, res, report, code)) return;
  res.contentType = "text/plain; charset=utf-8";
  // The download file is named from the report's callsign through SafeFileNames, given a
  // one-element list, so front() is that name.
  res.headers.emplace_back(
      "Content-Disposition",
      "attachment; filename=\"" + pages::SafeFileNames({report.callsign}, ".txt").front() + "\"");
  res.body = std::move(report.text);
}

}  // namespace kvaro::robot
