/*
 * Sets up the robot's HTTP server: each path and method goes to a handler taking the Robot,
 * wrapped by On, and every response carries fixed security and caching headers. RobotServer holds
 * an Impl. Start starts the server and then, when configured, a backup thread and a mail thread.
 * The two threads share the stopping flag, backupsMutex and backupsWake, so Stop's one notify_all
 * ends both waits. mailMutex keeps a scheduled mail round and TakeMailNow from running at once.
 * Stop ends the server, then the threads, then waits for the check job.
 */
#include "tools/robot/robot_server.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tools/readers/file_text.h"
#include "tools/robot/mail_intake.h"
#include "tools/robot/robot_handlers.h"

namespace kvaro::robot {
namespace {

// Gives the sentence shown on the error page for each status. Any status not listed gets the
// generic refusal.
std::string StatusText(int status) {
  switch (status) {
    case 404:
      return "There is no such page.";
    case 405:
      return "The page does not take that method.";
    case 411:
      return "The request must state its length (Content-Length), and its body be sent as it "
             "is: no chunked transfer.";
    case 413:
      return "The upload is larger than the robot takes (" + readers::SizeText(kMaxBodyBytes) +
             " a request).";
    case 415:
      return "The robot takes no compressed request; send the log as it is.";
    case 500:
      return "The robot failed to answer; nothing of the request was stored.";
    case 503:
      return "The robot is busy; nothing of the request was stored. Please try again in a "
             "minute.";
    default:
      return "The request was refused.";
  }
}

}  // namespace

// robot is declared before server, so it is constructed first and robot.options.http is ready when
// server is built from it.
struct RobotServer::Impl {
  Impl(LogStore& store, const readers::CountryFile& countries, RobotOptions options)
      : robot(store, countries, std::move(options)), server(robot.options.http) {
    Routes();
  }

  Robot robot;
  http::Server server;
  std::thread backups;
  std::mutex backupsMutex;
  std::condition_variable backupsWake;
  bool stopping = false;

  // A handler with the robot.
  http::Handler On(void (*handler)(Robot&, const Request&, Response&)) {
    // Every wrapped handler calls robot.NoteProxy on the request before the handler itself.
    return [this, handler](const Request& req, Response& res) {
      robot.NoteProxy(req);
      handler(robot, req, res);
    };
  }

  void Routes() {
    // default-src 'none' forbids every script and outside resource. Only inline styles,
    // same-origin images and form posts to the robot itself are allowed, which fits pages made
    // only of HTML and forms.
    server.Always("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; "
                  "form-action 'self'; base-uri 'none'; frame-ancestors 'none'");
    server.Always("X-Content-Type-Options", "nosniff");
    server.Always("X-Frame-Options", "DENY");
    server.Always("Referrer-Policy", "no-referrer");
    server.Always("Cache-Control", "no-store");
    // Error responses use the same MessagePage as the handlers, with a title from StatusTitle and
    // a sentence from StatusText.
    server.ErrorPages([](int status, Response& res) {
      Page(res, status, MessagePage(StatusTitle(status), StatusText(status)));
    });
    server.Log(
        [](const std::string& line) { std::fprintf(stderr, "kvaro-robot: %s\n", line.c_str()); });

    // The entrants' side.
    server.Add("GET", "/", On(HomePage));
    // Browsers ask for an icon on their own; there is none.
    server.Add("GET", "/favicon.ico", [](const Request&, Response& res) { res.status = 204; });
    // The upload route alone is given kMaxBodyBytes as its body limit and AdmitUpload as its
    // admission check.
    server.Add("POST", "/upload", On(UploadLog), kMaxBodyBytes,
               [this](const Request& req) { return AdmitUpload(robot, req); });
    server.Add("GET", "/received", On(ReceivedList));
    server.Add("GET", "/received.json", On(ReceivedListJson));
    server.Add("GET", "/results", On(PublishedResults));
    // The report and its text are routed for both GET and POST.
    server.Add("GET", "/report", On(ReportPage));
    server.Add("POST", "/report", On(ReportPage));
    server.Add("POST", "/report.txt", On(ReportText));
    server.Add("GET", "/report.txt", On(ReportText));

    // The committee's side.
    server.Add("GET", "/admin", On(CommitteePage));
    server.Add("POST", "/admin/login", On(LogIn));
    server.Add("POST", "/admin/logout", On(LogOut));
    server.Add("POST", "/admin/accept", On(AcceptLog));
    server.Add("POST", "/admin/reject", On(RejectLog));
    server.Add("POST", "/admin/delete", On(DeleteLog));
    server.Add("GET", "/admin/history", On(LogHistory));
    server.Add("GET", "/admin/log", On(DownloadLog));
    server.Add("GET", "/admin/logs.zip", On(DownloadLogs));
    server.Add("GET", "/admin/review", On(ReviewLog));
    server.Add("POST", "/admin/rule", On(RuleOnQso));
    server.Add("POST", "/admin/deadline", On(SetDeadline));
    server.Add("POST", "/admin/limits", On(SetLimits));
    server.Add("POST", "/admin/check", On(RunCheck));
    server.Add("GET", "/admin/results", On(CheckedResults));
    server.Add("GET", "/admin/changes", On(ResultsChanges));
    server.Add("POST", "/admin/publish", On(PublishResults));
    server.Add("POST", "/admin/backup", On(BackUpNow));
  }

  // The mail, every pollSeconds, one round at a time.
  std::thread mail;
  std::mutex mailMutex;
  // Takes mail at once, then waits pollSeconds or until stopping. backupsMutex is released during
  // the round, so Stop can set the flag meanwhile; the flag is then seen on the next check.
  void TakeMailOnSchedule() {
    std::unique_lock<std::mutex> lock(backupsMutex);
    while (!stopping) {
      lock.unlock();
      {
        std::lock_guard<std::mutex> round(mailMutex);
        TakeMail(robot);
      }
      lock.lock();
      backupsWake.wait_for(lock, std::chrono::seconds(robot.options.mail.pollSeconds),
                           [this] { return stopping; });
    }
  }

  // A backup when the robot starts and every backupHours after.
  void BackUpOnSchedule() {
    // Runs a backup at once, then every backupHours, sharing backupsWake with the mail thread.
    std::unique_lock<std::mutex> lock(backupsMutex);
    while (!stopping) {
      lock.unlock();
      std::string error;
      // A failed backup is only reported on stderr, and the schedule continues.
      if (!robot.BackUp(error))
        std::fprintf(stderr, "kvaro-robot: the backup: %s\n", error.c_str());
      lock.lock();
      backupsWake.wait_for(lock, std::chrono::hours(robot.options.backupHours),
                           [this] { return stopping; });
    }
  }
};

RobotServer::RobotServer(LogStore& store, const readers::CountryFile& countries,
                         RobotOptions options)
    : impl_(std::make_unique<Impl>(store, countries, std::move(options))) {}

// Destruction stops everything, so threads are joined before the Impl goes away.
RobotServer::~RobotServer() { Stop(); }

bool RobotServer::Start(const std::string& host, int port, std::string& error) {
  // If the server does not start, no thread is started either.
  if (!impl_->server.Start(host, port, error)) return false;
  // Both a folder and a positive interval are needed. With backupHours 0, no thread runs and only
  // the admin page's button makes backups.
  if (!impl_->robot.options.backupDir.empty() && impl_->robot.options.backupHours > 0)
    impl_->backups = std::thread([this] { impl_->BackUpOnSchedule(); });
  // Mail is polled only with a maildir and pollSeconds above 0.
  if (!impl_->robot.options.mail.maildir.empty() && impl_->robot.options.mail.pollSeconds > 0)
    impl_->mail = std::thread([this] { impl_->TakeMailOnSchedule(); });
  return true;
}

int RobotServer::Port() const { return impl_->server.Port(); }

// Takes mailMutex like the scheduled loop, so a manual round waits for a running one. Returns what
// TakeMail returns.
std::size_t RobotServer::TakeMailNow() {
  std::lock_guard<std::mutex> round(impl_->mailMutex);
  return TakeMail(impl_->robot);
}

// The server stops first, so no new requests arrive. The flag is set under backupsMutex before
// notify_all, so a thread about to wait sees it. Both threads are joined, then any running check
// job is waited for.
void RobotServer::Stop() {
  impl_->server.Stop();
  {
    std::lock_guard<std::mutex> lock(impl_->backupsMutex);
    impl_->stopping = true;
  }
  impl_->backupsWake.notify_all();
  if (impl_->backups.joinable()) impl_->backups.join();
  if (impl_->mail.joinable()) impl_->mail.join();
  impl_->robot.job.Wait();
}

}  // namespace kvaro::robot
