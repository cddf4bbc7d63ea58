// kvaro-robot's HTTP server: the entrants' pages (upload, receipt, logs
// received, published results) and the committee's (behind a login), on
// cpp-httplib, with the store, the reader and the checker behind them.
//
// Limits on what a client can take: kMaxBodyBytes a request (a larger one
// is refused from its Content-Length, before its body is read), a read and
// write timeout on every socket, a bounded pool of threads with a bounded
// queue of accepted connections (beyond it the server stops accepting, and
// the kernel's backlog holds or refuses the rest), and per client address a
// bucket of uploads and of failed logins.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/readers/limits.h"
#include "tools/robot/committee_login.h"
#include "tools/robot/log_store.h"

namespace kvaro::robot {

// The largest log an upload may hold: some ten times the largest log of the
// largest contests (20,000 QSOs of a multi-operator station make under 2
// MiB), and less than the readers' limit, so that the threads reading
// hostile uploads at once stay within a bounded memory.
inline constexpr std::size_t kMaxUploadBytes = std::size_t{16} << 20;
// An upload and the form around it.
inline constexpr std::size_t kMaxBodyBytes = kMaxUploadBytes + (std::size_t{1} << 20);

struct RobotOptions {
  std::string dataDir;  // the store's folder; the check writes DATA/check
  std::optional<readers::CabrilloPeriod> period;
  std::string scp;                     // the checker's super-check-partial list
  std::optional<Committee> committee;  // none: the committee's side is closed
  bool trustProxy = false;             // take the client's address from X-Forwarded-For of a
                                       // loopback peer (a reverse proxy on the same machine)
  bool secureCookies = false;          // the session cookie only over HTTPS
  double uploadsPerHour = 60, uploadBurst = 20;  // per client address; 0: no limit
  double failedLoginsPerHour = 10, failedLoginBurst = 10;
  int threads = 8;
  std::size_t queuedConnections = 64;
  int timeoutSeconds = 10;
};

class RobotServer {
 public:
  RobotServer(LogStore& store, const readers::CountryFile& countries, RobotOptions options);
  ~RobotServer();
  RobotServer(const RobotServer&) = delete;
  RobotServer& operator=(const RobotServer&) = delete;

  // Binds to host:port (port 0: a free one) and serves in a thread of its
  // own; false with `error` when it cannot bind.
  bool Start(const std::string& host, int port, std::string& error);
  int Port() const;
  // Stops serving; waits for the requests in hand and a running check.
  void Stop();
  // Blocks until the server stops.
  void Wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvaro::robot
