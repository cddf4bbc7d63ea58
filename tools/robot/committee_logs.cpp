// The committee's decisions on a log (accept or keep, reject, delete, each
// with a reason kept in the log's history), and the logs as downloads.
#include "base/ascii.h"
#include "tools/pages/file_names.h"
#include "tools/robot/robot_handlers.h"
#include "tools/robot/zip_file.h"

namespace kvaro::robot {
namespace {

// A longer reason is cut to this many bytes, not refused.
constexpr std::size_t kMaxReasonBytes = 500;

using Decision = bool (LogStore::*)(std::int64_t, const std::string&, const std::string&,
                                    std::string&);

// The common path for the three decisions. It checks the session, reads the log id and trims the
// reason, then calls the chosen LogStore member on robot.store with the logged-in member recorded
// as the decider.
void Decide(Robot& robot, const Request& req, Response& res, Decision decision, const char* done) {
  const std::optional<Session> session = robot.Authorised(req, res, true);
  if (!session) return;
  const std::optional<std::int64_t> id = LogId(req);
  if (!id) return Page(res, 400, MessagePage(StatusTitle(400), "No log is named."));
  std::string reason(Trim(req.Param("reason")));
  if (reason.size() > kMaxReasonBytes) reason.resize(kMaxReasonBytes);
  std::string error;
  // On failure, Lost() separates a failed store, shown as a store-failure page, from a decision
  // the store refused, shown as 409 with its error.
  if (!(robot.store.*decision)(*id, session->member, reason, error)) {
    if (robot.store.Lost()) return robot.StoreFailed(res, error);
    return Page(res, 409, MessagePage(StatusTitle(409), error));
  }
  // Rejecting log 42 redirects to "/admin?done=rejected#log-42", so the page opens at that log.
  res.Redirect(std::string("/admin?done=") + done + "#log-" + std::to_string(*id));
}

}  // namespace

void AcceptLog(Robot& robot, const Request& req, Response& res) {
  // An active log marked for review is kept; any other log becomes active.
  std::string error;
  const std::optional<std::int64_t> id = LogId(req);
  // The lookup only chooses the done word. If it fails, keep is false, and Decide's own call
  // reports the problem.
  const std::optional<StoredLog> log = id ? robot.store.Get(*id, error) : std::nullopt;
  const bool keep = log && log->state == LogState::Active;
  Decide(robot, req, res, &LogStore::Accept, keep ? "kept" : "accepted");
}

void RejectLog(Robot& robot, const Request& req, Response& res) {
  Decide(robot, req, res, &LogStore::Reject, "rejected");
}

void DeleteLog(Robot& robot, const Request& req, Response& res) {
  Decide(robot, req, res, &LogStore::Delete, "deleted");
}

void LogHistory(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, false)) return;
  const std::optional<std::int64_t> id = LogId(req);
  std::string error;
  const std::optional<StoredLog> log = id ? robot.store.Get(*id, error) : std::nullopt;
  if (!log) return Page(res, 404, MessagePage(StatusTitle(404), "There is no such log."));
  const std::vector<LogEvent> events = robot.store.History(*id, error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  Page(res, 200, HistoryPage(*log, events));
}

void DownloadLog(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, false)) return;
  const std::optional<std::int64_t> id = LogId(req);
  std::string error;
  // A missing id and a failed read both give 404.
  std::optional<std::string> bytes = id ? robot.store.Bytes(*id, error) : std::nullopt;
  if (!bytes) return Page(res, 404, MessagePage(StatusTitle(404), "There is no such log."));
  // The file name is built from the numeric id alone.
  res.Header("Content-Disposition", "attachment; filename=\"log-" + std::to_string(*id) + ".log\"");
  res.contentType = "application/octet-stream";
  res.body = std::move(*bytes);
}

void DownloadLogs(Robot& robot, const Request& req, Response& res) {
  if (!robot.Authorised(req, res, false)) return;
  std::string error;
  const std::vector<StoredLog> active = robot.store.Active(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  std::vector<std::string> calls;
  for (const StoredLog& log : active) calls.push_back(log.facts.callsign);
  // The same safe and unique names as the checker's reports, as .log.
  const std::vector<std::string> names = pages::SafeFileNames(calls, ".log");
  std::vector<ZipMember> members;
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < active.size(); ++i) {
    members.push_back(
        {names[i], static_cast<std::uint64_t>(active[i].bytes), active[i].receivedUnix});
    ids.push_back(active[i].id);
  }
  // Checked before any bytes are read; the limits are those the message states.
  if (!FitsZip(members))
    return Page(res, 409,
                MessagePage(StatusTitle(409),
                            "The active logs are more than a ZIP archive holds (65,535 files or "
                            "4 GiB); download them one by one."));
  // A log at a time, read from the store as its turn comes.
  auto zip = std::make_shared<ZipStream>(std::move(members), [&robot, ids](std::size_t i) {
    std::string why;
    std::optional<std::string> bytes = robot.store.Bytes(ids[i], why);
    if (!bytes) throw std::runtime_error("log " + std::to_string(ids[i]) + ": " + why);
    return std::move(*bytes);
  });
  res.Header("Content-Disposition", "attachment; filename=\"logs.zip\"");
  res.contentType = "application/zip";
  // The shared_ptr keeps the ZipStream alive in the copies of this function after the handler
  // returns.
  res.stream = [zip](std::string& out) { return zip->Next(out); };
}

}  // namespace kvaro::robot
