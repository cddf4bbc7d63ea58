// The committee's settings (the deadline, the limit on a log's QSO lines),
// the check and the publication of its results, and the backups.
#include <charconv>

#include "base/ascii.h"
#include "tools/checker/check_reports.h"
#include "tools/contest/deadline.h"
#include "tools/readers/file_text.h"
#include "tools/robot/robot_handlers.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {

// An empty field clears the deadline, leaving minute empty; any other text must parse. When the
// contest period is known, the deadline is also checked against its last minute.
void SetDeadline(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, true)) return;
  const std::string text(Trim(req.Param("deadline")));
  std::optional<UtcMinute> minute;
  // The assignment inside the condition both parses the text and keeps the minute for later use.
  if (!text.empty() && !(minute = ParseMinuteText(text)))
    return Page(
        res, 400,
        MessagePage("Bad deadline",
                    "The deadline must be written YYYY-MM-DD HHMM (UTC). Nothing was changed."));
  const std::optional<readers::CabrilloPeriod> period = robot.Contest().period;
  if (minute) {
    if (const auto problem = contest::DeadlineProblem(
            *minute, period ? std::optional<UtcMinute>(period->last) : std::nullopt))
      return Page(res, 400, MessagePage("Bad deadline", *problem + " Nothing was changed."));
  }
  std::string error;
  // The setting is saved before the robot's own value changes, so a store failure changes neither.
  if (!robot.store.SetSetting("deadline", text, error)) return robot.StoreFailed(res, error);
  robot.SetDeadline(minute);
  res.Redirect("/admin?done=deadline");
}

void SetLimits(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, true)) return;
  const std::string text(Trim(req.Param("max_qso_lines")));
  std::size_t lines = 0;
  // The parse must consume the whole text, so empty text, a sign, spaces or "12a" are all refused.
  // The value must lie from 1 to 10,000,000.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
  if (ec != std::errc() || end != text.data() + text.size() || lines < 1 || lines > 10'000'000)
    return Page(res, 400,
                MessagePage("Bad limit",
                            "The QSO lines of a log are a number from 1 to "
                            "10,000,000."));
  std::string error;
  // The canonical number is stored, so "0050" is saved as "50".
  if (!robot.store.SetSetting("max_qso_lines", std::to_string(lines), error))
    return robot.StoreFailed(res, error);
  robot.SetMaxQsoLines(lines);
  res.Redirect("/admin?done=limits");
}

void RunCheck(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, true)) return;
  if (!robot.options.period)
    return Page(
        res, 409,
        MessagePage(StatusTitle(409),
                    "The contest period is not set: start the robot with --start and --end."));
  std::string why;
  // The period comes from the robot's options, and the deadline and line limit from its current
  // settings. Start refuses while a run is going, and its reason is shown with 409.
  if (!robot.job.Start(*robot.options.period, robot.Contest().deadline, robot.MaxQsoLines(), why))
    return Page(res, 409, MessagePage(StatusTitle(409), why));
  // Redirects at once; the check goes on in its own thread.
  res.Redirect("/admin?done=check");
}

void CheckedResults(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, false)) return;
  std::string error;
  // Shows whatever the last run wrote to the results folder, even one that later failed.
  const auto page = readers::ReadFileText(robot.job.ResultsDir() + "/results.html", &error);
  if (!page) return Page(res, 404, MessagePage("Results", "No check has written results yet."));
  Page(res, 200, *page);
}

void PublishResults(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, true)) return;
  // Only a Done state may be published. A running or failed run blocks publishing, even when older
  // results are still on disk.
  if (robot.job.State().kind != CheckState::Kind::Done)
    return Page(res, 409, MessagePage(StatusTitle(409), "No finished check to publish."));
  std::string error;
  const auto page = readers::ReadFileText(robot.job.ResultsDir() + "/results.html", &error);
  if (!page)
    return Page(res, 500,
                MessagePage(StatusTitle(500), "The results page cannot be read: " + error));
  const auto standings = readers::ReadFileText(robot.job.ResultsDir() + "/standings.csv", &error);
  if (!standings)
    return Page(res, 500, MessagePage(StatusTitle(500), "The standings cannot be read: " + error));
  // The page and the standings are published together, with the time of publication.
  if (!robot.store.Publish(*page, *standings, NowUnix(), error))
    return robot.StoreFailed(res, error);
  res.Redirect("/admin?done=published");
}

void ResultsChanges(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, false)) return;
  std::string error;
  const auto now = readers::ReadFileText(robot.job.ResultsDir() + "/standings.csv", &error);
  if (!now) return Page(res, 404, MessagePage("Changes", "No check has written results yet."));
  // Setting gives nothing both when the setting is unset and when the store fails; error tells the
  // two apart. When nothing was published, the comparison is made against an empty text.
  const std::optional<std::string> published = robot.store.Setting("published_standings", error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 200,
       ChangesPage(published.has_value(), checker::StandingsChanges(published.value_or(""), *now)));
}

void BackUpNow(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, true)) return;
  std::string error;
  if (!robot.BackUp(error)) {
    // Logged to stderr as well as shown on the page.
    std::fprintf(stderr, "kvaro-robot: the backup: %s\n", error.c_str());
    return Page(res, 409, MessagePage(StatusTitle(409), "No backup was written: " + error));
  }
  res.Redirect("/admin?done=backup");
}

}  // namespace kvaro::robot
