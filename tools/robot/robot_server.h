// kvaro-robot's web service: the entrants' pages (upload, receipt, logs
// received, published results) and the committee's (behind a login), on
// the HTTP layer of tools/http, with the store, the reader and the checker
// behind them.
//
// What a client can take is bounded at every step: the HTTP layer's limits
// (connections, per address, a deadline for each request, the memory of a
// connection, the bodies in hand at once), kMaxBodyBytes an upload (refused
// from its Content-Length), the committee's limit on a log's QSO lines
// (refused before the log is read), and per client (its address, an IPv6
// client's /64) and per callsign a bucket of uploads, stored versions and a
// storage quota; per client and per member name a bucket of failed logins.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "tools/http/http.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/robot/committee_login.h"
#include "tools/robot/log_store.h"
#include "tools/robot/submission.h"

namespace kvaro::robot {

// The largest log an upload may hold: some ten times the largest log of the
// largest contests (20,000 QSOs of a multi-operator station make under 2
// MiB), and less than the readers' limit.
inline constexpr std::size_t kMaxUploadBytes = std::size_t{16} << 20;
// An upload and the form around it.
inline constexpr std::size_t kMaxBodyBytes = kMaxUploadBytes + (std::size_t{1} << 20);

// Logs by e-mail: the Maildir the contest's address is delivered into, the
// robot's own address for its answers, the program that sends them, and the
// robot's public address for the links in them.
struct MailOptions {
  std::string maildir;  // empty: no mail is taken
  std::string from;
  std::string sendmail = "/usr/sbin/sendmail";
  std::string publicUrl;  // "https://logs.example.org"; empty: no links
  int pollSeconds = 5;
};

struct RobotOptions {
  std::string dataDir;  // the store's folder; the check writes DATA/check
  std::optional<readers::CabrilloPeriod> period;
  std::string scp;                     // the list of known calls (MASTER.SCP)
  std::optional<Committee> committee;  // none: the committee's side is closed
  bool trustProxy = false;             // take the client's address from X-Forwarded-For of a
                                       // loopback peer (a reverse proxy on the same machine)
  bool secureCookies = false;          // the session cookie only over HTTPS
  // Buckets: so many at once, refilled at so many an hour; 0 an hour: no limit.
  double uploadsPerHour = 60, uploadBurst = 20;  // per client
  double callsignUploadsPerHour = 20, callsignUploadBurst = 10;
  double failedLoginsPerHour = 10, failedLoginBurst = 10;  // per client
  double nameFailedLoginsPerHour = 30, nameFailedLoginBurst = 30;
  StoreLimits store;
  std::size_t maxQsoLines = kDefaultMaxQsoLines;  // until the committee sets another
  std::string backupDir;                          // empty: no backups
  int backupHours = 6;                            // 0: only on the committee's button
  int backupsKept = 14;
  http::Limits http;
  MailOptions mail;
};

class RobotServer {
 public:
  RobotServer(LogStore& store, const readers::CountryFile& countries, RobotOptions options);
  ~RobotServer();
  RobotServer(const RobotServer&) = delete;
  RobotServer& operator=(const RobotServer&) = delete;

  // Listens on host:port (port 0: a free one); false with `error` when it
  // cannot.
  bool Start(const std::string& host, int port, std::string& error);
  int Port() const;
  // Stops serving; answers the requests in hand and waits for a running
  // check.
  void Stop();
  // Takes the mail waiting now (as the robot does every pollSeconds): the
  // messages taken.
  std::size_t TakeMailNow();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvaro::robot
