// The robot's pages, a handler each: what robot_server.cpp routes to.
#pragma once

#include <optional>

#include "tools/http/http.h"
#include "tools/robot/robot_context.h"

namespace kvaro::robot {

using http::Request;
using http::Response;

// The entrants' side (public_pages.cpp, upload_handler.cpp).
void HomePage(Robot& robot, const Request& req, Response& res);
void ReceivedList(Robot& robot, const Request& req, Response& res);
void ReceivedListJson(Robot& robot, const Request& req, Response& res);
void PublishedResults(Robot& robot, const Request& req, Response& res);
// An entrant's report of the published check, by the log's receipt code:
// the page, and the same as a text file.
void ReportPage(Robot& robot, const Request& req, Response& res);
void ReportText(Robot& robot, const Request& req, Response& res);
// Before an upload's body is read: the client's bucket.
std::optional<Response> AdmitUpload(Robot& robot, const Request& req);
void UploadLog(Robot& robot, const Request& req, Response& res);

// What came of a log sent by the page or by mail: read, scored, held to the
// limits and stored, or refused.
struct Reception {
  int status = 200;  // as HTTP says it: 200 or 202 stored, 422, 429 or 507 refused, 503
  std::optional<Receipt> receipt;  // stored: committed before this returns
  Refusal refusal;
  std::string storeError;  // 503: why the store failed
};
// `name` names the log in the messages, `code` the receipt code given with
// it, `client` the sender as the limits know it.
Reception Receive(Robot& robot, const std::string& name, std::string_view bytes,
                  std::string_view code, const std::string& client);

// The committee's session (committee_session.cpp).
void CommitteePage(Robot& robot, const Request& req, Response& res);
void LogIn(Robot& robot, const Request& req, Response& res);
void LogOut(Robot& robot, const Request& req, Response& res);

// The committee's decisions on the logs, and the logs themselves
// (committee_logs.cpp).
void AcceptLog(Robot& robot, const Request& req, Response& res);
void RejectLog(Robot& robot, const Request& req, Response& res);
void DeleteLog(Robot& robot, const Request& req, Response& res);
void LogHistory(Robot& robot, const Request& req, Response& res);
void DownloadLog(Robot& robot, const Request& req, Response& res);
void DownloadLogs(Robot& robot, const Request& req, Response& res);

// The review of a log as checked, and the rulings on its QSOs
// (committee_review.cpp).
void ReviewLog(Robot& robot, const Request& req, Response& res);
void RuleOnQso(Robot& robot, const Request& req, Response& res);

// The contest's settings, the check and the results, the backups
// (committee_contest.cpp).
void SetDeadline(Robot& robot, const Request& req, Response& res);
void SetLimits(Robot& robot, const Request& req, Response& res);
void RunCheck(Robot& robot, const Request& req, Response& res);
void CheckedResults(Robot& robot, const Request& req, Response& res);
void PublishResults(Robot& robot, const Request& req, Response& res);
// What the last check changes against the results published: places and
// scores that moved, entrants new or gone.
void ResultsChanges(Robot& robot, const Request& req, Response& res);
void BackUpNow(Robot& robot, const Request& req, Response& res);

}  // namespace kvaro::robot
