// kvaro-robot: the contest's log-submission service. Entrants upload their
// Cabrillo logs and get a receipt; the committee collects them, runs the
// check and publishes the results.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <functional>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/contest/deadline.h"
#include "tools/mail/mail.h"
#include "tools/program/options.h"
#include "tools/program/tool_main.h"
#include "tools/readers/country_file.h"
#include "tools/readers/file_text.h"
#include "tools/readers/known_calls.h"
#include "tools/readers/text.h"
#include "tools/robot/committee_login.h"
#include "tools/robot/log_store.h"
#include "tools/robot/robot_server.h"
#include "tools/robot/robot_time.h"

namespace {

using namespace kvaro::robot;
using kvaro::readers::Printable;

// This text is printed for --help on standard output, and after every usage error on standard
// error.
constexpr const char* kUsage =
    "usage: kvaro-robot --data DIR [OPTIONS]\n"
    "       kvaro-robot --hash-password < PASSWORD\n"
    "Serves the contest's log upload (/), the logs received (/received, /received.json), the\n"
    "published results (/results) and the committee's pages (/admin).\n"
    "  --data DIR          the robot's folder: DIR/robot.db (made if new), DIR/check (the last check)\n"
    "  --listen HOST:PORT  where to listen (default 127.0.0.1:8080); put a TLS reverse proxy in\n"
    "                      front of it for the Internet\n"
    "  --start, --end \"YYYY-MM-DD HHMM\"\n"
    "                      the contest period (UTC): QSOs outside it are warned of, and the check\n"
    "                      needs it\n"
    "  --deadline \"YYYY-MM-DD HHMM\"\n"
    "                      the last minute logs are due (UTC); later logs are marked late. Kept in\n"
    "                      the database; the committee's page changes it too\n"
    "  --passwords FILE    the committee: NAME:HASH a line, HASH from --hash-password; without it\n"
    "                      the committee's side is closed\n"
    "  --cty FILE, --scp FILE\n"
    "                      the country file and the super-check-partial list (default: those of\n"
    "                      hamradio-files)\n"
    "  --uploads-per-hour N  uploads one client may send an hour, 20 of them at once (default 60;\n"
    "                      0: no limit); of one callsign: 20 an hour, 10 at once\n"
    "  --max-qso-lines N   the QSO lines a log may hold (default 100000; the committee's page\n"
    "                      changes it)\n"
    "  --versions-per-call N, --versions-per-address N\n"
    "                      logs kept (all but the deleted) of one callsign (default 20) and from\n"
    "                      one client (default 100); 0: no limit\n"
    "  --storage-quota MB  the bytes of all logs kept (default 2048 MiB; 0: no limit)\n"
    "  --backup DIR        a copy of the database in DIR when the robot starts, every\n"
    "                      --backup-hours (default 6; 0: only on the committee's button), the\n"
    "                      last 14 kept\n"
    "  --maildir DIR       take logs by e-mail too: the Maildir (DIR/new, cur, tmp) the contest's\n"
    "                      address is delivered into, read every --mail-seconds (default 5)\n"
    "  --mail-from ADDRESS the robot's address for its answers (needed with --maildir)\n"
    "  --sendmail PROGRAM  what sends the answers (default /usr/sbin/sendmail)\n"
    "  --public-url URL    the robot's address on the Internet, for the links in its answers\n"
    "  --trust-proxy       take the client's address from X-Forwarded-For when the request comes\n"
    "                      from this machine (the reverse proxy)\n"
    "  --secure-cookies    send the committee's cookies over HTTPS only (behind a TLS proxy)\n"
    "  --threads N         threads that answer requests (default 8)\n"
    "  --connections N     connections at once (default 1024), --connections-per-address N\n"
    "                      of one client address (default 32)\n"
    "  --request-seconds N a request not received whole within N seconds is ended (default 60)\n"
    "  --hash-password     read a password from standard input and print its hash\n";

// Accepts a whole number of zero or more with nothing after it; "-5", "5x" and "" all give
// nothing, and a value beyond long long fails in from_chars.
std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Exit status 1 marks a mistake on the command line; failures after the options are checked return
// 2.
int Usage(const std::string& what) {
  std::fprintf(stderr, "kvaro-robot: %s\n%s", Printable(what).c_str(), kUsage);
  return 1;
}

// Parses the options into RobotOptions and local variables, checks them, loads the country file,
// opens the store, then runs the server until SIGINT or SIGTERM; a clean stop returns 0.
int Robot(int argc, char** argv) {
  RobotOptions options;
  // The default country and SCP files are filled in before the options run, so --cty and --scp
  // overwrite them.
  std::string cty = kvaro::readers::DefaultListFile(kvaro::readers::kDebianCountryFile);
  options.scp = kvaro::readers::DefaultListFile(kvaro::readers::kDebianScpFile);
  std::string listen = "127.0.0.1:8080", passwords;
  std::optional<std::string> start, end, deadline;
  using Error = kvaro::program::Options::Error;
  bool help = false, hashPassword = false;
  // Each of these returns a handler that keeps a reference to a variable of this function; the
  // table is used only while those variables live.
  const auto into = [](std::string& out) {
    return [&out](const std::string& v) -> Error {
      out = v;
      return std::nullopt;
    };
  };
  const auto time = [](std::optional<std::string>& out) {
    return [&out](const std::string& v) -> Error {
      out = v;
      return std::nullopt;
    };
  };
  // A whole number from `low` to `high` for an option.
  const auto number = [](const char* name, long long low, long long high,
                         std::function<void(long long)> set) {
    // The range is inclusive: --threads 300 gives "--threads takes a number from 1 to 256", and
    // set runs only for a number in range.
    return [name, low, high, set](const std::string& v) -> Error {
      const std::optional<long long> n = Number(v);
      if (!n || *n < low || *n > high)
        return std::string(name) + " takes a number from " + std::to_string(low) + " to " +
               std::to_string(high);
      set(*n);
      return std::nullopt;
    };
  };
  kvaro::program::Options table;
  // --storage-quota is taken in MiB and shifted left by 20 into bytes, so 2048 becomes 2147483648;
  // the cap of 1,000,000,000 keeps the shift within long long.
  table
      .Switch(
          {"--help", "-h"}, [&help] { help = true; }, true)
      .Switch(
          {"--hash-password"}, [&hashPassword] { hashPassword = true; }, true)
      .Switch({"--trust-proxy"}, [&options] { options.trustProxy = true; })
      .Switch({"--secure-cookies"}, [&options] { options.secureCookies = true; })
      .Value({"--data"}, "needs a value", into(options.dataDir))
      .Value({"--listen"}, "needs a value", into(listen))
      .Value({"--start"}, "needs a value", time(start))
      .Value({"--end"}, "needs a value", time(end))
      .Value({"--deadline"}, "needs a value", time(deadline))
      .Value({"--passwords"}, "needs a value", into(passwords))
      .Value({"--cty"}, "needs a value", into(cty))
      .Value({"--scp"}, "needs a value", into(options.scp))
      .Value({"--backup"}, "needs a value", into(options.backupDir))
      .Value({"--maildir"}, "needs a value", into(options.mail.maildir))
      .Value({"--mail-from"}, "needs a value", into(options.mail.from))
      .Value({"--sendmail"}, "needs a value", into(options.mail.sendmail))
      .Value({"--public-url"}, "needs a value", into(options.mail.publicUrl))
      .Value({"--mail-seconds"}, "needs a value",
             number("--mail-seconds", 1, 3600,
                    [&options](long long n) { options.mail.pollSeconds = static_cast<int>(n); }))
      .Value({"--uploads-per-hour"}, "needs a value",
             number("--uploads-per-hour", 0, 1'000'000,
                    [&options](long long n) { options.uploadsPerHour = static_cast<double>(n); }))
      .Value({"--max-qso-lines"}, "needs a value",
             number("--max-qso-lines", 1, 10'000'000,
                    [&options](long long n) { options.maxQsoLines = static_cast<std::size_t>(n); }))
      .Value({"--versions-per-call"}, "needs a value",
             number("--versions-per-call", 0, 1'000'000,
                    [&options](long long n) { options.store.versionsPerCallsign = n; }))
      .Value({"--versions-per-address"}, "needs a value",
             number("--versions-per-address", 0, 1'000'000,
                    [&options](long long n) { options.store.versionsPerAddress = n; }))
      .Value({"--storage-quota"}, "needs a value",
             number("--storage-quota", 0, 1'000'000'000,
                    [&options](long long n) { options.store.storedBytes = n << 20; }))
      .Value({"--backup-hours"}, "needs a value",
             number("--backup-hours", 0, 10'000,
                    [&options](long long n) { options.backupHours = static_cast<int>(n); }))
      .Value({"--threads"}, "needs a value",
             number("--threads", 1, 256,
                    [&options](long long n) { options.http.workers = static_cast<int>(n); }))
      .Value(
          {"--connections"}, "needs a value",
          number("--connections", 16, 100'000,
                 [&options](long long n) { options.http.connections = static_cast<unsigned>(n); }))
      .Value({"--request-seconds"}, "needs a value",
             number("--request-seconds", 1, 3600,
                    [&options](long long n) {
                      options.http.requestSeconds = static_cast<unsigned>(n);
                    }))
      .Value({"--connections-per-address"}, "needs a value",
             number("--connections-per-address", 1, 100'000, [&options](long long n) {
               options.http.connectionsPerAddress = static_cast<unsigned>(n);
             }));
  // Parse gives an error as text, which is reported with the usage.
  if (const Error error = table.Parse(argc, argv)) return Usage(*error);
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The hash mode reads one line, dropping a trailing carriage return from a CRLF line, and needs
  // neither --data nor any other option.
  if (hashPassword) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return Usage("no password on standard input");
    std::printf("%s\n", HashPassword(password).c_str());
    return 0;
  }
  // This is checked only after --help and --hash-password, which need no folder.
  if (options.dataDir.empty()) return Usage("--data DIR is needed");
  if (start.has_value() != end.has_value()) return Usage("--start and --end go together");
  // The period is checked here, before any file is read, so a bad period stops the robot without
  // touching the store.
  if (start) {
    const std::optional<kvaro::UtcMinute> first = kvaro::ParseMinuteText(*start),
                                          last = kvaro::ParseMinuteText(*end);
    if (!first || !last) return Usage("--start and --end are written \"YYYY-MM-DD HHMM\"");
    if (*last < *first) return Usage("the period ends before it starts");
    options.period = kvaro::readers::CabrilloPeriod{*first, *last};
  }
  // An empty --deadline passes without a check but is still written to the store below.
  if (deadline && !deadline->empty()) {
    const std::optional<kvaro::UtcMinute> minute = kvaro::ParseMinuteText(*deadline);
    if (!minute) return Usage("--deadline is written \"YYYY-MM-DD HHMM\"");
    // The deadline is checked against the period's last minute when there is a period, and on its
    // own otherwise.
    if (const auto problem = kvaro::contest::DeadlineProblem(
            *minute, options.period ? std::optional(options.period->last) : std::nullopt))
      return Usage(*problem);
  }
  if (!options.mail.maildir.empty()) {
    // Each of new, cur and tmp must exist and be a folder; stat follows links, so a link to a
    // folder passes.
    for (const char* sub : {"/new", "/cur", "/tmp"}) {
      struct stat st {};
      if (::stat((options.mail.maildir + sub).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Usage("--maildir " + options.mail.maildir +
                     " is no Maildir (it needs new, cur and tmp)");
    }
    if (!kvaro::mail::PlainAddress(options.mail.from))
      return Usage("--maildir needs --mail-from ADDRESS, the robot's own address");
  }
  // Trailing slashes are removed, so a public URL ending in one or more '/' builds the same links
  // as one without.
  while (!options.mail.publicUrl.empty() && options.mail.publicUrl.back() == '/')
    options.mail.publicUrl.pop_back();
  // The port is split at the last colon, so an IPv6 host keeps its own colons: "[::1]:8080" gives
  // host "[::1]" and port 8080; the port must be from 0 to 65535.
  const std::size_t colon = listen.rfind(':');
  const std::optional<long long> port =
      colon == std::string::npos ? std::nullopt : Number(listen.substr(colon + 1));
  if (!port || *port > 65535) return Usage("--listen is HOST:PORT");
  std::string host = listen.substr(0, colon);
  // The brackets come off, so "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);

  // This error string is shared by every step below; each failure prints it and ends with 2.
  std::string error;
  // Without --passwords, options.committee stays empty and the committee's pages answer 403.
  if (!passwords.empty()) {
    options.committee = Committee::FromFile(passwords, error);
    if (!options.committee) {
      std::fprintf(stderr, "kvaro-robot: %s\n", Printable(error).c_str());
      return 2;
    }
  }
  // The country file is read with the list size cap and must load, or the robot does not start.
  const std::optional<std::string> ctyText =
      kvaro::readers::ReadFileText(cty, &error, kvaro::readers::kMaxListBytes);
  kvaro::readers::CountryFile countries;
  if (!ctyText || !countries.Load(*ctyText, error)) {
    std::fprintf(stderr, "kvaro-robot: %s: %s\n", Printable(cty).c_str(), error.c_str());
    return 2;
  }
  // Only the last level of each folder is made, with mode 0700; a path that exists already is
  // accepted as it stands.
  for (const std::string& dir : {options.dataDir, options.backupDir}) {
    if (!dir.empty() && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "kvaro-robot: %s: cannot make the folder\n", Printable(dir).c_str());
      return 2;
    }
  }
  // LogStore::Open works in the data folder, which must exist by this point.
  const std::unique_ptr<LogStore> store = LogStore::Open(options.dataDir, error);
  if (!store) {
    std::fprintf(stderr, "kvaro-robot: %s\n", Printable(error).c_str());
    return 2;
  }
  // A --deadline given here replaces the stored one; without it, the stored deadline stays,
  // whether set earlier or on the committee's page.
  if (deadline && !store->SetSetting("deadline", *deadline, error)) {
    std::fprintf(stderr, "kvaro-robot: %s\n", Printable(error).c_str());
    return 2;
  }

  // SIGINT and SIGTERM end the server in order; every thread started from
  // here on leaves them to the wait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The signals are blocked before the server starts its threads, which inherit this mask, so
  // SIGINT and SIGTERM can only reach the sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a socket the client has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // This is read before options is moved into the server.
  const bool committee = options.committee.has_value();
  RobotServer server(*store, countries, std::move(options));
  if (!server.Start(host, static_cast<int>(*port), error)) {
    std::fprintf(stderr, "kvaro-robot: %s\n", Printable(error).c_str());
    return 2;
  }
  // An IPv6 host goes back into brackets for the address shown.
  const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
  // server.Port() is printed rather than the port asked for.
  std::printf("kvaro-robot: serving http://%s:%d/ (committee's side %s)\n", shown.c_str(),
              server.Port(), committee ? "open at /admin" : "closed: no --passwords");
  // The output is flushed so the line appears at once, even when standard output is a pipe or a
  // file.
  std::fflush(stdout);
  int signalNumber = 0;
  // The main thread waits here until a stop signal arrives.
  sigwait(&stopSignals, &signalNumber);
  server.Stop();
  std::printf("kvaro-robot: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return kvaro::program::RunTool("kvaro-robot", argc, argv, Robot, 2);
}
