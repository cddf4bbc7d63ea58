// The committee's review of one log as the last check judged it, and its
// rulings on single QSOs, which the next check applies.
#include <charconv>

#include "base/ascii.h"
#include "tools/checker/cross_check.h"
#include "tools/robot/robot_handlers.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {
namespace {

// Counted in bytes of the trimmed reason, not in characters; the refusal message below spells out
// the same 500, so the two change together.
constexpr std::size_t kMaxReasonBytes = 500;

// Copies the check's status names into strings, the list both handlers search with std::find to
// accept a ruling or a filter.
std::vector<std::string> Statuses() {
  return {checker::kStatusNames.begin(), checker::kStatusNames.end()};
}

// The review's line of the log's line `number`: its fields, or none.
std::optional<std::vector<std::string>> ReviewLine(const std::string& text,
                                                   std::string_view number) {
  // The number and a tab must open the line, so number "12" matches "12\t…" but neither "123\t…"
  // nor a line that only contains 12 somewhere later.
  const std::string head = std::string(number) + '\t';
  for (std::size_t at = 0; at < text.size();) {
    // The last line may lack a newline: find gives npos, the min clamps it to the text's end, and
    // at then passes size() and ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, head.size(), head) == 0) {
      std::vector<std::string> fields;
      std::string_view line(text.data() + at, end - at);
      // Splits on every tab and keeps empty fields, so "12\tA\t\tB" gives "12", "A", "", "B";
      // field 0 is the line number itself.
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.emplace_back(
            line.substr(from, tab == std::string_view::npos ? line.npos : tab - from));
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
      return fields;
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

void ReviewLog(Robot& robot, const Request& req, Response& res) {
  const std::optional<Session> session = robot.Authorised(req, res, false);
  if (!session) return;
  const std::optional<std::int64_t> id = LogId(req);
  std::string error;
  // Without a usable id no lookup runs, and the 404 below answers as for an id that names no log.
  const std::optional<StoredLog> log = id ? robot.store.Get(*id, error) : std::nullopt;
  // The error is checked before the log, so a failing store is not shown as a missing log.
  if (!error.empty()) return robot.StoreFailed(res, error);
  if (!log) return Page(res, 404, MessagePage(StatusTitle(404), "There is no such log."));
  std::optional<LogReview> review = robot.store.Review(*id, error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  // A stored log can lack a review row when the last check did not take it, hence a 404 that says
  // to run the check.
  if (!review)
    return Page(res, 404,
                MessagePage(StatusTitle(404),
                            "The last check did not take this log: run the check to review it."));
  ReviewView view;
  view.csrf = session->csrf;
  view.log = *log;
  view.review = std::move(*review);
  // Rulings are keyed by callsign, not by log id, so every stored version of the callsign shows
  // the same rulings; the error is checked only after the loop.
  for (QsoRuling& r : robot.store.Rulings(error))
    if (r.callsign == log->facts.callsign) view.rulings.push_back(std::move(r));
  if (!error.empty()) return robot.StoreFailed(res, error);
  view.statuses = Statuses();
  view.filter = req.Param("status");
  if (req.Param("done") == "ruled") view.message = "Ruled; the next check applies it.";
  Page(res, 200, ReviewPage(view));
}

void RuleOnQso(Robot& robot, const Request& req, Response& res) {
  const std::optional<Session> session = robot.Authorised(req, res, true);
  if (!session) return;
  const auto bad = [&res](const std::string& why) {
    Page(res, 400, MessagePage("No ruling", why + " Nothing was changed."));
  };
  const std::optional<std::int64_t> id = LogId(req);
  if (!id) return bad("No log is named.");
  const std::string status = req.Param("ruling");
  const std::vector<std::string> statuses = Statuses();
  // An empty ruling is allowed and clears the QSO's ruling, as Rule deletes its row; any other
  // value must be one of the check's statuses.
  if (!status.empty() && std::find(statuses.begin(), statuses.end(), status) == statuses.end())
    return bad("That is no status of the check.");
  std::string reason(Trim(req.Param("reason")));
  // Only a ruling that sets a status needs a reason; clearing one needs none.
  if (!status.empty() && reason.empty())
    return bad("A ruling needs its reason: the entrant reads it.");
  if (reason.size() > kMaxReasonBytes) return bad("The reason is longer than 500 bytes.");
  const std::string number(Trim(req.Param("line")));
  std::string error;
  const std::optional<LogReview> review = robot.store.Review(*id, error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  if (!review) return bad("The last check did not take this log.");
  const auto fields = number.empty() ? std::nullopt : ReviewLine(review->text, number);
  // Fields 2, 3 and 4 become the ruling's minute, band and call, so a line with fewer than five
  // fields is refused; an empty line number skips the search and is refused here too.
  if (!fields || fields->size() < 5) return bad("The log has no QSO on line " + number + ".");
  // The callsign comes from the stored review, not from the request; a second ruling on the same
  // QSO overwrites the first.
  QsoRuling ruling{review->callsign, (*fields)[2], (*fields)[3],    (*fields)[4],
                   status,           reason,       session->member, NowUnix()};
  if (!robot.store.Rule(ruling, error)) return robot.StoreFailed(res, error);
  std::string to = "/admin/review?id=" + std::to_string(*id) + "&done=ruled";
  // Only a known status is carried into the redirect, so the filter adds no other text to the URL.
  if (const std::string filter = req.Param("status_filter");
      std::find(statuses.begin(), statuses.end(), filter) != statuses.end())
    to += "&status=" + filter;
  res.Redirect(to + "#line-" + number);
}

}  // namespace kvaro::robot
