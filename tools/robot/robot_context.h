// What the robot's pages share: the store, the contest, the limits, the
// sessions and the check; and the few steps every handler takes (the
// client's key, the committee's session, a store that failed).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tools/http/http.h"
#include "tools/readers/known_calls.h"
#include "tools/robot/check_job.h"
#include "tools/robot/rate_limit.h"
#include "tools/robot/robot_pages.h"
#include "tools/robot/robot_server.h"

namespace kvaro::robot {

inline constexpr const char* kHtml = "text/html; charset=utf-8";

struct Robot {
  Robot(LogStore& store, const readers::CountryFile& countries, RobotOptions options);

  LogStore& store;
  RobotOptions options;
  const readers::CountryFile& countries;
  readers::KnownCalls knownCalls;
  RateLimit uploads, callsignUploads;
  RateLimit failedLogins, nameFailedLogins;
  Sessions sessions;
  CheckJob job;

  // The contest and the committee's settings, kept in the store.
  ContestInfo Contest();
  void SetDeadline(std::optional<UtcMinute> deadline);
  std::size_t MaxQsoLines();
  void SetMaxQsoLines(std::size_t lines);

  // The client as the limits know it: its address (a proxy's
  // X-Forwarded-For only when trusted), an IPv6 client by its /64.
  std::string Client(const http::Request& req);
  // Says once in the log when requests come through a proxy the robot was
  // not told to trust: then every client looks alike to its limits.
  void NoteProxy(const http::Request& req);

  // A store that failed: 503 with a sentence, and the reason in the log.
  void StoreFailed(http::Response& res, const std::string& error);

  // Whether the committee's side is open and the request comes from a
  // member logged in (with the session's CSRF token, for a change); if not,
  // the refusal is in `res`.
  bool CommitteeOpen(http::Response& res);
  std::optional<Session> SessionOf(const http::Request& req);
  std::optional<Session> Authorised(const http::Request& req, http::Response& res, bool change);
  std::string Cookie(const char* name, const std::string& value, int maxAge) const;

  // A backup of the store into the backup folder, the oldest beyond
  // backupsKept removed: the file's name, or nothing with `error`.
  std::optional<std::string> BackUp(std::string& error);
  std::optional<std::string> LastBackup();

 private:
  std::mutex mutex_, backupMutex_;
  std::optional<UtcMinute> deadline_;
  std::size_t maxQsoLines_;
  std::optional<std::string> lastBackup_;
  std::atomic<bool> proxyNoted_{false};
};

// An HTML page as the answer.
void Page(http::Response& res, int status, std::string html);
bool WantsJson(const http::Request& req);
// The log named by the request's `id`, a number.
std::optional<std::int64_t> LogId(const http::Request& req);
std::string StatusTitle(int status);

inline constexpr const char* kSessionCookie = "kvaro_session";
inline constexpr const char* kLoginCookie = "kvaro_login";

}  // namespace kvaro::robot
