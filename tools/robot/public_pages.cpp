// The entrants' pages that change nothing: the upload form, the logs
// received and the published results.
#include "tools/robot/robot_handlers.h"

namespace kvaro::robot {

void HomePage(Robot& robot, const Request&, Response& res) {
  Page(res, 200, UploadPage(robot.Contest()));
}

void ReceivedList(Robot& robot, const Request&, Response& res) {
  std::string error;
  const std::vector<StoredLog> active = robot.store.Active(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 200, ReceivedPage(robot.Contest(), active));
}

void ReceivedListJson(Robot& robot, const Request&, Response& res) {
  std::string error;
  const std::vector<StoredLog> active = robot.store.Active(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  res.contentType = "application/json";
  res.body = ReceivedJson(robot.Contest(), active);
}

void PublishedResults(Robot& robot, const Request&, Response& res) {
  std::string error;
  if (const auto page = robot.store.Setting("published_results", error))
    return Page(res, 200, *page);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 404, MessagePage("Results", "The results have not been published yet."));
}

}  // namespace kvaro::robot
