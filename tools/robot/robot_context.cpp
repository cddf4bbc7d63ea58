/*
 * Holds what the robot's handlers share and the small steps they repeat. The constructor takes the
 * deadline and the QSO-line limit from the store's settings and loads the known calls. Those two
 * settings then live behind mutex_, reached only through Contest, MaxQsoLines and their setters.
 * Client and NoteProxy turn a request into the key the rate limits use. Authorised gates the
 * committee's pages. BackUp copies the store and prunes old copies under its own mutex.
 */
#include "tools/robot/robot_context.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>

#include "base/ascii.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"
#include "tools/robot/robot_time.h"
#include "tools/robot/secrets.h"

namespace kvaro::robot {
namespace {

// Accepts a whole number and nothing else: empty text, a minus sign or trailing characters give
// nothing.
std::optional<std::size_t> Count(std::string_view text) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// A backup's name: robot-YYYYMMDD-HHMMSS.db, so that names sort by time.
std::string BackupName(std::int64_t unixSeconds) {
  std::string text = UtcText(unixSeconds);  // YYYY-MM-DD HH:MM:SS
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  // The 14 digits of the time text split as eight for the date and six for the time; this fixed
  // width is what lets a plain sort of the names order backups by time.
  return "robot-" + digits.substr(0, 8) + "-" + digits.substr(8) + ".db";
}

}  // namespace

Robot::Robot(LogStore& s, const readers::CountryFile& c, RobotOptions o)
    : store(s),
      options(std::move(o)),
      countries(c),
      uploads(options.uploadBurst, options.uploadsPerHour),
      callsignUploads(options.callsignUploadBurst, options.callsignUploadsPerHour),
      failedLogins(options.failedLoginBurst, options.failedLoginsPerHour),
      nameFailedLogins(options.nameFailedLoginBurst, options.nameFailedLoginsPerHour),
      job(s, c, options.dataDir + "/check", options.scp),
      maxQsoLines_(options.maxQsoLines) {
  std::string error;
  // The deadline comes only from the store; the stored QSO-line limit replaces the option only
  // when it is a whole number.
  if (const auto text = store.Setting("deadline", error)) deadline_ = ParseMinuteText(*text);
  if (const auto text = store.Setting("max_qso_lines", error))
    if (const auto n = Count(*text)) maxQsoLines_ = *n;
  std::string why;
  // A list that cannot be read leaves knownCalls as constructed, and construction still finishes.
  if (const auto list = readers::ReadFileText(options.scp, &why, readers::kMaxListBytes))
    knownCalls.Load(*list);
}

ContestInfo Robot::Contest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {options.period, deadline_};
}

void Robot::SetDeadline(std::optional<UtcMinute> deadline) {
  std::lock_guard<std::mutex> lock(mutex_);
  deadline_ = deadline;
}

std::size_t Robot::MaxQsoLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return maxQsoLines_;
}

void Robot::SetMaxQsoLines(std::size_t lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxQsoLines_ = lines;
}

std::string Robot::Client(const http::Request& req) {
  const std::string forwarded = req.Header("x-forwarded-for");
  if (options.trustProxy && (req.address == "127.0.0.1" || req.address == "::1")) {
    const std::size_t comma = forwarded.rfind(',');
    const std::string last(
        Trim(std::string_view(forwarded).substr(comma == std::string::npos ? 0 : comma + 1)));
    // A blank last entry falls back to the peer's own address.
    if (!last.empty()) return http::ClientKey(last);
  }
  return http::ClientKey(req.address);
}

// The exchange lets only the first such request, across all threads, print the warning.
void Robot::NoteProxy(const http::Request& req) {
  if (!options.trustProxy &&
      (!req.Header("x-forwarded-for").empty() || !req.Header("forwarded").empty() ||
       !req.Header("x-real-ip").empty()) &&
      !proxyNoted_.exchange(true)) {
    std::fprintf(stderr,
                 "kvaro-robot: requests come through a proxy (X-Forwarded-For), but the robot "
                 "was started without --trust-proxy: every client behind the proxy looks alike "
                 "to its limits on uploads, versions and logins. Start it with --trust-proxy "
                 "when the proxy is on this machine.\n");
  }
}

void Robot::StoreFailed(http::Response& res, const std::string& error) {
  std::fprintf(stderr, "kvaro-robot: the store: %s\n", readers::Printable(error).c_str());
  // Asks the client to retry after 600 seconds; the wording depends on whether the store reports
  // its database lost.
  res.Header("Retry-After", "600");
  Page(res, 503,
       MessagePage(StatusTitle(503),
                   store.Lost()
                       ? "The robot cannot store anything just now: its database is not where it "
                         "was. Nothing was stored; the committee has been told. Please try again "
                         "later."
                       : "The robot cannot reach its store just now; nothing was changed. Please "
                         "try again in a few minutes."));
}

bool Robot::CommitteeOpen(http::Response& res) {
  if (options.committee) return true;
  Page(res, 403,
       MessagePage(StatusTitle(403),
                   "The committee's side is closed: the robot was started without --passwords."));
  return false;
}

std::optional<Session> Robot::SessionOf(const http::Request& req) {
  return sessions.Find(req.Cookie(kSessionCookie));
}

std::optional<Session> Robot::Authorised(const http::Request& req, http::Response& res,
                                         bool change) {
  // The checks run in order: committee side open, a session from the cookie, then, for a change,
  // the form's csrf against the session's; each failure leaves a 403 page in res.
  if (!CommitteeOpen(res)) return std::nullopt;
  std::optional<Session> session = SessionOf(req);
  if (!session) {
    Page(res, 403, MessagePage(StatusTitle(403), "Log in first."));
    return std::nullopt;
  }
  if (change && !SameSecret(req.Param("csrf"), session->csrf)) {
    Page(res, 403,
         MessagePage(StatusTitle(403),
                     "The form is stale or not the robot's; open the committee's page again."));
    return std::nullopt;
  }
  return session;
}

std::string Robot::Cookie(const char* name, const std::string& value, int maxAge) const {
  // Cookie(kSessionCookie, "abc", 3600) gives "kvaro_session=abc; Path=/admin; HttpOnly;
  // SameSite=Strict; Max-Age=3600", with "; Secure" added under --secure-cookies.
  return std::string(name) + "=" + value +
         "; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAge) +
         (options.secureCookies ? "; Secure" : "");
}

std::optional<std::string> Robot::BackUp(std::string& error) {
  if (options.backupDir.empty()) {
    error = "the robot was started without --backup";
    return std::nullopt;
  }
  namespace fs = std::filesystem;
  // The name is fixed before the lock is taken, so two calls within one second aim at the same
  // file.
  const std::string name = BackupName(NowUnix());
  // One backup at a time; a second one within the same second is the same.
  std::lock_guard<std::mutex> one(backupMutex_);
  if (!store.Backup(options.backupDir + "/" + name, error)) return std::nullopt;
  std::set<std::string> backups;
  std::error_code ec;
  // A folder that cannot be listed leaves the set empty and removes nothing; only regular files
  // named robot-*.db count.
  for (const auto& entry : fs::directory_iterator(options.backupDir, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("robot-") && file.ends_with(".db") && entry.is_regular_file(ec))
      backups.insert(file);
  }
  // The set sorts by name and so by time: begin() is the oldest, and the loop stops at one backup
  // at the least.
  while (backups.size() > static_cast<std::size_t>(std::max(options.backupsKept, 1))) {
    fs::remove(options.backupDir + "/" + *backups.begin(), ec);
    backups.erase(backups.begin());
  }
  // This lock is taken while backupMutex_ is still held; no other method here takes both, so the
  // lock order stays fixed.
  std::lock_guard<std::mutex> lock(mutex_);
  lastBackup_ = name + " (" + UtcText(NowUnix()) + " UTC)";
  return name;
}

std::optional<std::string> Robot::LastBackup() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastBackup_;
}

void Page(http::Response& res, int status, std::string html) {
  res.status = status;
  res.contentType = kHtml;
  res.body = std::move(html);
}

// The test is a substring search, so "application/json; q=0.9" or a list with other types also
// counts.
bool WantsJson(const http::Request& req) {
  return req.Header("accept").find("application/json") != std::string::npos;
}

std::optional<std::int64_t> LogId(const http::Request& req) {
  const std::string text = req.Param("id");
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Empty text, trailing characters or a number too large for int64 give nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return id;
}

std::string StatusTitle(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not found";
    case 405:
      return "Method not allowed";
    case 409:
      return "Not done";
    case 411:
      return "Length required";
    case 413:
      return "Too large";
    case 414:
      return "Address too long";
    case 415:
      return "Encoded body";
    case 429:
      return "Too many requests";
    case 431:
      return "Headers too large";
    case 500:
      return "Server error";
    case 503:
      return "Not available";
    case 507:
      return "Storage full";
    default:
      return "Error " + std::to_string(status);
  }
}

}  // namespace kvaro::robot
