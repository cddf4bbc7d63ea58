// The committee's page, and logging in and out.
#include <charconv>

#include "tools/robot/robot_handlers.h"
#include "tools/robot/secrets.h"

namespace kvaro::robot {
namespace {

// The longest member name a login form may carry: longer ones are no
// member's, and do not make new buckets of any size.
constexpr std::size_t kMaxMemberName = 64;

// Each form gets a new random token, set both as a cookie living 3600 seconds and as the form's
// csrf field; LogIn requires the two to match.
void LoginForm(Robot& robot, Response& res, int status, const std::string& message) {
  const std::string token = RandomHex(16);
  res.Header("Set-Cookie", robot.Cookie(kLoginCookie, token, 3600));
  Page(res, status, LoginPage(token, message));
}

}  // namespace

void CommitteePage(Robot& robot, const Request& req, Response& res) {
  if (!robot.CommitteeOpen(res)) return;
  const std::optional<Session> session = robot.SessionOf(req);
  // Without a session the page is the login form, with status 200 since nothing failed.
  if (!session) return LoginForm(robot, res, 200, "");
  AdminView view;
  view.member = session->member;
  view.csrf = session->csrf;
  view.contest = robot.Contest();
  std::string error;
  view.logs = robot.store.All(error);
  if (!error.empty()) return robot.StoreFailed(res, error);
  // A sum that cannot be read shows as 0 rather than stopping the page.
  view.storedBytes = robot.store.StoredBytes(error).value_or(0);
  view.limits = robot.options.store;
  view.maxQsoLines = robot.MaxQsoLines();
  view.backups = !robot.options.backupDir.empty();
  view.lastBackup = robot.LastBackup();
  view.check = robot.job.State();
  // Publish stores published_unix as decimal text; from_chars leaves at at 0 if that text is no
  // number, and published stays unset when the setting is absent.
  if (const auto published = robot.store.Setting("published_unix", error)) {
    std::int64_t at = 0;
    std::from_chars(published->data(), published->data() + published->size(), at);
    view.published = at;
  }
  // Maps the done parameter of the handlers' redirects to a message; an unknown or missing value
  // shows none.
  static const std::pair<const char*, const char*> kDone[] = {
      {"deadline", "The deadline is set."},
      {"limits", "The limit is set."},
      {"accepted", "The log is accepted: it is the active one of its callsign."},
      {"kept", "The log is kept: its mark for review is gone."},
      {"rejected", "The log is rejected."},
      {"deleted", "The log is deleted."},
      {"check", "The check is running."},
      {"published", "The results are published at /results."},
      {"backup", "The backup is written."},
      {"login", "Logged in."}};
  const std::string done = req.Param("done");
  for (const auto& [key, text] : kDone)
    if (done == key) view.message = text;
  // While a check runs, the page reloads every two seconds to show its progress.
  if (view.check.kind == CheckState::Kind::Running) res.Header("Refresh", "2");
  Page(res, 200, AdminPage(view));
}

void LogIn(Robot& robot, const Request& req, Response& res) {
  if (!robot.CommitteeOpen(res)) return;
  const std::string cookie = req.Cookie(kLoginCookie);
  // An empty cookie is refused first, so a request with neither cookie nor field cannot pass as
  // two equal empty strings.
  if (cookie.empty() || !SameSecret(cookie, req.Param("csrf")))
    return LoginForm(robot, res, 403, "The login form is stale or not the robot's; log in here.");
  std::string name = req.Param("name");
  // Names that share their first 64 bytes share one bucket, so long names cannot spread tries over
  // new buckets.
  if (name.size() > kMaxMemberName) name.resize(kMaxMemberName);
  // Every try costs a token of the client's bucket and of the name's, taken
  // together before the password is checked; a login that succeeds gives
  // both back.
  const std::string client = robot.Client(req);
  // TakeBoth fails when either bucket is empty, and the answer then tells the client to wait an
  // hour.
  if (!RateLimit::TakeBoth(robot.failedLogins, client, robot.nameFailedLogins, name)) {
    res.Header("Retry-After", "3600");
    return Page(res, 429,
                MessagePage(StatusTitle(429),
                            "Too many failed logins from your address or for that name; try "
                            "again later."));
  }
  // A wrong password leaves both tokens spent and hands out a fresh form with a new token.
  if (!robot.options.committee->Verify(name, req.Param("password")))
    return LoginForm(robot, res, 403, "Wrong name or password.");
  robot.failedLogins.Forget(client);
  robot.nameFailedLogins.Forget(name);
  const std::string token = robot.sessions.Start(name);
  res.Header("Set-Cookie", robot.Cookie(kSessionCookie, token, kSessionHours * 3600));
  res.Redirect("/admin?done=login");
}

void LogOut(Robot& robot, const Request& req, Response& res) {
  // Both the stored session and the cookie are ended: the first makes the token useless even if
  // the browser keeps the old cookie.
  if (!robot.Authorised(req, res, true)) return;
  robot.sessions.End(req.Cookie(kSessionCookie));
  res.Header("Set-Cookie", robot.Cookie(kSessionCookie, "", 0));
  res.Redirect("/admin");
}

}  // namespace kvaro::robot
