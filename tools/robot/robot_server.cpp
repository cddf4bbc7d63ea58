#include "tools/robot/robot_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "tools/checker/check_reports.h"
#include "tools/pages/file_names.h"
#include "tools/pages/html.h"
#include "tools/pages/json.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"
#include "tools/robot/check_job.h"
#include "tools/robot/rate_limit.h"
#include "tools/robot/robot_pages.h"
#include "tools/robot/robot_time.h"
#include "tools/robot/submission.h"
#include "tools/robot/zip_file.h"

namespace kvaro::robot {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kSessionCookie = "kvaro_session";
constexpr const char* kLoginCookie = "kvaro_login";
constexpr std::size_t kMaxNameBytes = 255, kMaxCodeBytes = 64;
constexpr int kListenBacklog = 1024;

// The worker threads, and a bounded queue of accepted connections: when it
// is full, the accepting thread waits, so that no more sockets are taken
// than the server can hold.
class BoundedPool final : public httplib::TaskQueue {
 public:
  BoundedPool(int threads, std::size_t queue) : limit_(queue) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return jobs_.size() < limit_ || shutdown_; });
    jobs_.push_back(std::move(fn));
    ready_.notify_one();
  }
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shutdown_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
        if (jobs_.empty()) return;
        fn = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      fn();
    }
  }

  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  bool shutdown_ = false;
};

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
    case 413:
      return "Too large";
    case 414:
      return "Address too long";
    case 429:
      return "Too many requests";
    case 500:
      return "Server error";
    case 503:
      return "Not available";
    default:
      return "Error " + std::to_string(status);
  }
}

std::string StatusText(int status) {
  switch (status) {
    case 404:
      return "There is no such page.";
    case 413:
      return "The upload is larger than the robot takes (" + readers::SizeText(kMaxBodyBytes) +
             " a request).";
    case 414:
      return "The address is too long.";
    case 500:
      return "The robot failed to answer; nothing of the request was stored.";
    default:
      return "The request was refused.";
  }
}

std::string CookieValue(const httplib::Request& req, std::string_view name) {
  for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    const std::string value = req.get_header_value("Cookie", i);
    std::string_view header = value;
    while (!header.empty()) {
      const std::size_t end = header.find(';');
      std::string_view pair = header.substr(0, end);
      header.remove_prefix(end == std::string_view::npos ? header.size() : end + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      const std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name)
        return std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

// A file name as a browser sends it: no folders, no control characters.
bool PlainFileName(std::string_view name) {
  if (name.size() > kMaxNameBytes || name == "." || name == "..") return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 32 || u == 127) return false;
  }
  return true;
}

// The log named by the request's `id`, a number.
std::optional<std::int64_t> LogId(const httplib::Request& req) {
  const std::string text = req.get_param_value("id");
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return id;
}

bool WantsJson(const httplib::Request& req) {
  return req.get_header_value("Accept").find("application/json") != std::string::npos;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::New:
      return "new";
    case Outcome::Replacing:
      return "replacing";
    case Outcome::KeptAside:
      return "kept-aside";
  }
  return "";
}

}  // namespace

struct RobotServer::Impl {
  Impl(LogStore& s, const readers::CountryFile& countries, RobotOptions o)
      : store(s),
        options(std::move(o)),
        countries(countries),
        uploads(options.uploadBurst, options.uploadsPerHour),
        failedLogins(options.failedLoginBurst, options.failedLoginsPerHour),
        job(s, countries, options.dataDir + "/check", options.scp) {
    std::string error;
    if (const auto text = store.Setting("deadline", error)) deadline = ParseMinuteText(*text);
    Routes();
  }

  LogStore& store;
  RobotOptions options;
  const readers::CountryFile& countries;
  RateLimit uploads, failedLogins;
  Sessions sessions;
  CheckJob job;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  std::mutex deadlineMutex;
  std::optional<UtcMinute> deadline;

  ContestInfo Contest() {
    std::lock_guard<std::mutex> lock(deadlineMutex);
    return {options.period, deadline};
  }

  std::string ClientAddress(const httplib::Request& req) const {
    if (options.trustProxy && (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1")) {
      const std::string forwarded = req.get_header_value("X-Forwarded-For");
      const std::size_t comma = forwarded.rfind(',');
      const std::string last(
          Trim(std::string_view(forwarded).substr(comma == std::string::npos ? 0 : comma + 1)));
      if (!last.empty()) return last;
    }
    return req.remote_addr;
  }

  static void Page(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_content(html, kHtml);
  }

  void Routes() {
    server.new_task_queue = [this] {
      return new BoundedPool(options.threads, options.queuedConnections);
    };
    server.set_read_timeout(options.timeoutSeconds, 0);
    server.set_write_timeout(options.timeoutSeconds, 0);
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(20);
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
         "base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty())
        res.set_content(MessagePage(StatusTitle(res.status), StatusText(res.status)), kHtml);
    });
    server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
          std::string what = "unknown";
          try {
            std::rethrow_exception(ep);
          } catch (const std::exception& e) {
            what = e.what();
          } catch (...) {
          }
          std::fprintf(stderr, "kvaro-robot: %s %s: %s\n", req.method.c_str(),
                       readers::Printable(req.path).c_str(), readers::Printable(what).c_str());
          Page(res, 500, MessagePage(StatusTitle(500), StatusText(500)));
        });
    // Before a body is read: the upload bucket of the client.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "POST" && req.path == "/upload" && !uploads.Take(ClientAddress(req))) {
        res.set_header("Retry-After", "600");
        Page(res, 429,
             MessagePage(StatusTitle(429),
                         "Too many uploads from your address; try again in a few "
                         "minutes. Nothing of this one was stored."));
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      Page(res, 200, UploadPage(Contest()));
    });
    // Browsers ask for an icon on their own; there is none.
    server.Get("/favicon.ico",
               [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Post("/upload",
                [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
    server.Get("/received", [this](const httplib::Request&, httplib::Response& res) {
      std::string error;
      const std::vector<StoredLog> active = store.Active(error);
      if (!error.empty()) return StoreFailed(res, error);
      Page(res, 200, ReceivedPage(Contest(), active));
    });
    server.Get("/received.json", [this](const httplib::Request&, httplib::Response& res) {
      std::string error;
      const std::vector<StoredLog> active = store.Active(error);
      if (!error.empty()) return StoreFailed(res, error);
      res.set_content(ReceivedJson(Contest(), active), "application/json");
    });
    server.Get("/results", [this](const httplib::Request&, httplib::Response& res) {
      std::string error;
      if (const auto page = store.Setting("published_results", error)) return Page(res, 200, *page);
      Page(res, 404, MessagePage("Results", "The results have not been published yet."));
    });

    server.Get("/admin",
               [this](const httplib::Request& req, httplib::Response& res) { Admin(req, res); });
    server.Post("/admin/login",
                [this](const httplib::Request& req, httplib::Response& res) { Login(req, res); });
    server.Post("/admin/logout", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, true)) return;
      sessions.End(CookieValue(req, kSessionCookie));
      res.set_header("Set-Cookie", Cookie(kSessionCookie, "", 0));
      res.set_redirect("/admin", 303);
    });
    server.Post("/admin/deadline", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, true)) return;
      const std::string text(Trim(req.get_param_value("deadline")));
      std::optional<UtcMinute> minute;
      if (!text.empty() && !(minute = ParseMinuteText(text)))
        return Page(
            res, 400,
            MessagePage("Bad deadline", "The deadline must be written YYYY-MM-DD HHMM (UTC)."));
      std::string error;
      std::lock_guard<std::mutex> lock(deadlineMutex);
      if (!store.SetSetting("deadline", text, error)) return StoreFailed(res, error);
      deadline = minute;
      res.set_redirect("/admin?done=deadline", 303);
    });
    const auto decide = [this](bool accept) {
      return [this, accept](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res, true)) return;
        const std::optional<std::int64_t> id = LogId(req);
        if (!id) return Page(res, 400, MessagePage("Bad request", "No log is named."));
        std::string error;
        if (!(accept ? store.Accept(*id, error) : store.Reject(*id, error)))
          return Page(res, 409, MessagePage("Not done", error));
        res.set_redirect(accept ? "/admin?done=accepted" : "/admin?done=rejected", 303);
      };
    };
    server.Post("/admin/accept", decide(true));
    server.Post("/admin/reject", decide(false));
    server.Post("/admin/check", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, true)) return;
      if (!options.period)
        return Page(
            res, 409,
            MessagePage("Not done",
                        "The contest period is not set: start the robot with --start and --end."));
      std::string why;
      if (!job.Start(*options.period, Contest().deadline, why))
        return Page(res, 409, MessagePage("Not done", why));
      res.set_redirect("/admin?done=check", 303);
    });
    server.Post("/admin/publish", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, true)) return;
      if (job.State().kind != CheckState::Kind::Done)
        return Page(res, 409, MessagePage("Not done", "No finished check to publish."));
      std::string error;
      const auto page = readers::ReadFileText(job.ResultsDir() + "/results.html", &error);
      if (!page)
        return Page(res, 500, MessagePage("Not done", "The results page cannot be read: " + error));
      if (!store.SetSetting("published_results", *page, error) ||
          !store.SetSetting("published_unix", std::to_string(NowUnix()), error))
        return StoreFailed(res, error);
      res.set_redirect("/admin?done=published", 303);
    });
    server.Get("/admin/results", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, false)) return;
      std::string error;
      const auto page = readers::ReadFileText(job.ResultsDir() + "/results.html", &error);
      if (!page) return Page(res, 404, MessagePage("Results", "No check has written results yet."));
      Page(res, 200, *page);
    });
    server.Get("/admin/log", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, false)) return;
      const std::optional<std::int64_t> id = LogId(req);
      std::string error;
      const std::optional<std::string> bytes = id ? store.Bytes(*id, error) : std::nullopt;
      if (!bytes) return Page(res, 404, MessagePage("Not found", "There is no such log."));
      res.set_header("Content-Disposition",
                     "attachment; filename=\"log-" + std::to_string(*id) + ".log\"");
      res.set_content(*bytes, "application/octet-stream");
    });
    server.Get("/admin/logs.zip", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Authorised(req, res, false)) return;
      std::string error;
      const std::vector<StoredLog> active = store.Active(error);
      if (!error.empty()) return StoreFailed(res, error);
      std::vector<std::string> calls, bytes;
      for (const StoredLog& log : active) {
        calls.push_back(log.facts.callsign);
        std::optional<std::string> b = store.Bytes(log.id, error);
        if (!b) return StoreFailed(res, error);
        bytes.push_back(std::move(*b));
      }
      // The same safe and unique names as the checker's reports, as .log.
      std::vector<std::string> names = pages::SafeFileNames(calls, ".log");
      std::vector<ZipEntry> entries;
      for (std::size_t i = 0; i < active.size(); ++i)
        entries.push_back({names[i], bytes[i], active[i].receivedUnix});
      res.set_header("Content-Disposition", "attachment; filename=\"logs.zip\"");
      res.set_content(ZipArchive(entries), "application/zip");
    });
  }

  void StoreFailed(httplib::Response& res, const std::string& error) {
    std::fprintf(stderr, "kvaro-robot: the store: %s\n", readers::Printable(error).c_str());
    Page(res, 503,
         MessagePage(StatusTitle(503),
                     "The robot cannot reach its store just now; nothing was "
                     "changed. Please try again in a few minutes."));
  }

  static std::string Cookie(const char* name, const std::string& value, int maxAge,
                            bool secure = false) {
    return std::string(name) + "=" + value +
           "; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAge) +
           (secure ? "; Secure" : "");
  }

  void Upload(const httplib::Request& req, httplib::Response& res) {
    const bool json = WantsJson(req);
    const auto refuse = [&](int status, const Refusal& refusal) {
      res.status = status;
      if (json) {
        pages::Json errors = pages::Json::array();
        for (const std::string& e : refusal.errors) errors.push_back(pages::JsonText(e));
        res.set_content(
            pages::JsonLine({{"refused", pages::JsonText(refusal.reason)}, {"errors", errors}}),
            "application/json");
      } else {
        res.set_content(RefusalPage(refusal), kHtml);
      }
    };
    std::string name = "pasted log", bytes, code;
    if (req.is_multipart_form_data()) {
      for (const auto& [field, part] : req.files) {
        if (field == "log") {
          if (!part.filename.empty() && !PlainFileName(part.filename))
            return refuse(400,
                          {"The file's name is not a plain file name; nothing was stored.", {}});
          if (!part.content.empty()) {
            if (!bytes.empty())
              return refuse(400, {"Send one log at a time; nothing was stored.", {}});
            bytes = part.content;
            if (!part.filename.empty()) name = part.filename;
          }
        } else if (field == "paste") {
          if (Trim(part.content).empty()) continue;
          if (!bytes.empty())
            return refuse(400,
                          {"Send the log as a file or pasted, not both; nothing was stored.", {}});
          bytes = part.content;
        } else if (field == "code") {
          code = Trim(part.content);
        } else {
          return refuse(400, {"The form has a field it should not have; nothing was stored.", {}});
        }
      }
    } else {
      bytes = req.get_param_value("paste");
      code = Trim(req.get_param_value("code"));
    }
    if (code.size() > kMaxCodeBytes)
      return refuse(400, {"That is no receipt code; nothing was stored.", {}});
    if (bytes.size() > kMaxUploadBytes)
      return refuse(413, {"The log is larger than " + readers::SizeText(kMaxUploadBytes) +
                              "; nothing was stored.",
                          {}});

    std::variant<LogFacts, Refusal> read;
    {
      // A scorer of the upload's own: what it learns of the log's calls goes
      // with it.
      replay::PluginScorer scorer(countries, options.period.value_or(readers::CabrilloPeriod{}));
      read = ReadSubmission(readers::Printable(name), bytes, options.period, scorer);
    }
    if (const Refusal* refusal = std::get_if<Refusal>(&read)) return refuse(422, *refusal);
    std::string error;
    const std::optional<Receipt> receipt =
        store.Submit(std::get<LogFacts>(read), bytes, NowUnix(), code, error);
    if (!receipt) return StoreFailed(res, error);
    // The robot's own record of what it took.
    std::fprintf(stdout, "kvaro-robot: %s log %lld %s from %s: %s\n",
                 UtcText(receipt->log.receivedUnix).c_str(),
                 static_cast<long long>(receipt->log.id),
                 readers::Printable(receipt->log.facts.callsign).c_str(),
                 readers::Printable(ClientAddress(req)).c_str(), OutcomeName(receipt->outcome));
    std::fflush(stdout);
    // Only now, with the log's transaction committed, is the receipt shown.
    res.status = receipt->outcome == Outcome::KeptAside ? 202 : 200;
    if (json) {
      const StoredLog& log = receipt->log;
      const auto score = [](const std::optional<long long>& s) {
        return s ? pages::Json(*s) : pages::Json(nullptr);
      };
      res.set_content(pages::JsonLine({{"id", log.id},
                                       {"callsign", pages::JsonText(log.facts.callsign)},
                                       {"category", pages::JsonText(log.facts.category)},
                                       {"qso_lines", log.facts.qsoLines},
                                       {"claimed_header", score(log.facts.claimedHeader)},
                                       {"claimed_recomputed", score(log.facts.claimedRecomputed)},
                                       {"warnings", log.facts.warnings.size()},
                                       {"received", IsoText(log.receivedUnix)},
                                       {"late", IsLate(Contest(), log.receivedUnix)},
                                       {"sha256", log.sha256},
                                       {"code", receipt->code},
                                       {"outcome", OutcomeName(receipt->outcome)}}),
                      "application/json");
    } else {
      res.set_content(ReceiptPage(Contest(), *receipt), kHtml);
    }
  }

  // Whether the request comes from a logged-in member (and, for a change,
  // carries the session's CSRF token); if not, the refusal is in `res`.
  std::optional<Session> SessionOf(const httplib::Request& req) {
    return sessions.Find(CookieValue(req, kSessionCookie));
  }
  bool Authorised(const httplib::Request& req, httplib::Response& res, bool change) {
    if (!CommitteeOpen(res)) return false;
    const std::optional<Session> session = SessionOf(req);
    if (!session) {
      Page(res, 403, MessagePage(StatusTitle(403), "Log in first."));
      return false;
    }
    if (change && !SameSecret(req.get_param_value("csrf"), session->csrf)) {
      Page(res, 403,
           MessagePage(StatusTitle(403),
                       "The form is stale or not the robot's; open the committee's page again."));
      return false;
    }
    return true;
  }

  void LoginForm(httplib::Response& res, int status, const std::string& message) {
    const std::string token = RandomHex(16);
    res.set_header("Set-Cookie", Cookie(kLoginCookie, token, 3600, options.secureCookies));
    Page(res, status, LoginPage(token, message));
  }

  // Whether the committee's side is open; if not, the refusal is in `res`.
  bool CommitteeOpen(httplib::Response& res) {
    if (options.committee) return true;
    Page(res, 403,
         MessagePage(StatusTitle(403),
                     "The committee's side is closed: the robot was started without --passwords."));
    return false;
  }

  void Admin(const httplib::Request& req, httplib::Response& res) {
    if (!CommitteeOpen(res)) return;
    const std::optional<Session> session = SessionOf(req);
    if (!session) return LoginForm(res, 200, "");
    AdminView view;
    view.member = session->member;
    view.csrf = session->csrf;
    view.contest = Contest();
    std::string error;
    view.logs = store.All(error);
    if (!error.empty()) return StoreFailed(res, error);
    view.check = job.State();
    if (const auto published = store.Setting("published_unix", error)) {
      std::int64_t at = 0;
      std::from_chars(published->data(), published->data() + published->size(), at);
      view.published = at;
    }
    static const std::pair<const char*, const char*> kDone[] = {
        {"deadline", "The deadline is set."},
        {"accepted", "The log is accepted: it is the active one of its callsign."},
        {"rejected", "The log is rejected."},
        {"check", "The check is running."},
        {"published", "The results are published at /results."},
        {"login", "Logged in."}};
    const std::string done = req.get_param_value("done");
    for (const auto& [key, text] : kDone)
      if (done == key) view.message = text;
    if (view.check.kind == CheckState::Kind::Running) res.set_header("Refresh", "2");
    Page(res, 200, AdminPage(view));
  }

  void Login(const httplib::Request& req, httplib::Response& res) {
    if (!CommitteeOpen(res)) return;
    const std::string cookie = CookieValue(req, kLoginCookie);
    if (cookie.empty() || !SameSecret(cookie, req.get_param_value("csrf")))
      return LoginForm(res, 403, "The login form is stale or not the robot's; log in here.");
    const std::string address = ClientAddress(req);
    if (!failedLogins.Has(address)) {
      res.set_header("Retry-After", "3600");
      return Page(res, 429,
                  MessagePage(StatusTitle(429),
                              "Too many failed logins from your address; try again later."));
    }
    const std::string name = req.get_param_value("name");
    if (!options.committee->Verify(name, req.get_param_value("password"))) {
      failedLogins.Take(address);
      return LoginForm(res, 403, "Wrong name or password.");
    }
    const std::string token = sessions.Start(name);
    res.set_header("Set-Cookie",
                   Cookie(kSessionCookie, token, kSessionHours * 3600, options.secureCookies));
    res.set_redirect("/admin?done=login", 303);
  }
};

RobotServer::RobotServer(LogStore& store, const readers::CountryFile& countries,
                         RobotOptions options)
    : impl_(std::make_unique<Impl>(store, countries, std::move(options))) {}

RobotServer::~RobotServer() { Stop(); }

bool RobotServer::Start(const std::string& host, int port, std::string& error) {
  // The library listens with a backlog of 5: a burst of clients would
  // find the queue full and wait for their retransmission timeout (1 s, then
  // 3 s) or be reset. The listening socket, recorded as it is made, gets a
  // backlog fit for a burst once it is bound.
  int listening = -1;
  impl_->server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listening < 0) listening = sock;
  });
  if (port == 0) {
    impl_->port = impl_->server.bind_to_any_port(host);
  } else if (impl_->server.bind_to_port(host, port)) {
    impl_->port = port;
  } else {
    impl_->port = -1;
  }
  if (impl_->port <= 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  if (listening >= 0) ::listen(listening, kListenBacklog);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // A stop before the server runs would not reach it: Start returns once it
  // runs.
  for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

int RobotServer::Port() const { return impl_->port; }

void RobotServer::Stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->job.Wait();
}

void RobotServer::Wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace kvaro::robot
