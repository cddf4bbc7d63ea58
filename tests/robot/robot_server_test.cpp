// kvaro-robot's server over real HTTP on 127.0.0.1: the entrants' pages, the
// committee's, and the requests that must be refused with nothing stored
// or changed.
#include "tools/robot/robot_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/mail/messages.h"
#include "tests/robot/robot_logs.h"
#include "tests/support/raw_http.h"
#include "tests/support/run_command.h"
#include "tools/robot/robot_time.h"

namespace kvaro::test {
namespace {

using robot::LogStore;
using robot::RobotOptions;
using robot::RobotServer;

// One form-data part with the given disposition between XyZ boundaries, the boundary that Post's
// Content-Type names.
std::string Multipart(const std::string& disposition, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; " + disposition +
         "\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n--XyZ--\r\n";
}

// Builds the raw request text; extra headers in `more` go before Content-Type, and Content-Length
// is the body's exact size.
std::string Post(const std::string& path, const std::string& body, const std::string& more = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + more +
         "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Empty when the request failed, so a check on it fails instead of crashing.
std::string Header(const httplib::Result& r, const char* name) {
  return r ? r->get_header_value(name) : std::string();
}

// The value of NAME=VALUE in a Set-Cookie header.
std::string CookieOf(const httplib::Result& r, const std::string& name) {
  // r must hold a response, as it is used without a check. For "kvaro_login=abc; HttpOnly" and
  // name kvaro_login the result is "abc"; with no ';' the count passes the end and substr takes
  // the rest.
  for (std::size_t i = 0, n = r->get_header_value_count("Set-Cookie"); i < n; ++i) {
    const std::string c = r->get_header_value("Set-Cookie", i);
    if (c.rfind(name + "=", 0) == 0)
      return c.substr(name.size() + 1, c.find(';') - name.size() - 1);
  }
  return {};
}

// Text between the first `before` and the next `after`; empty if `before` is absent, the rest of
// the text if `after` is. For example, `"code":"x",` with before `"code":"` and after `"` gives x.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t from = text.find(before);
  if (from == std::string::npos) return {};
  const std::size_t start = from + before.size();
  return text.substr(start, text.find(after, start) - start);
}

// Each test runs a store and server on the current directory with an HTTP client on the server's
// port.
class RobotServerTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Start([](RobotOptions&) {});
  }
  void TearDown() override {
    // The server is reset before the store because it was built on a reference to *store_.
    server_.reset();
    store_.reset();
    TempDirTest::TearDown();
  }
  template <typename Change>
  void Start(Change change, const std::string& deadline = "2030-01-01 0000") {
    server_.reset();
    store_.reset();
    std::string error;
    store_ = LogStore::Open(".", error);
    ASSERT_TRUE(store_) << error;
    ASSERT_TRUE(store_->SetSetting("deadline", deadline, error));
    RobotOptions options;
    options.dataDir = ".";
    options.period = TestPeriod();
    options.scp = "none.scp";
    // An empty SCP file, so no call is in the list.
    WriteFile("none.scp", "");
    options.committee = robot::Committee::FromText(
        "chair:" + robot::HashPassword("right password", 1000) + "\n", "pw", error);
    // A 2-second idle limit keeps the slow-connection test short.
    options.http.idleSeconds = 2;
    change(options);
    server_ = std::make_unique<RobotServer>(*store_, Countries(), std::move(options));
    // Port 0 lets the system pick a free port, read back through Port().
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(30, 0);
  }

  // Asks for JSON so tests can pull fields such as code and id from the body; without the Accept
  // header the receipt is an HTML page.
  httplib::Result Upload(const std::string& log, const std::string& code = "",
                         const std::string& filename = "my.log") {
    httplib::MultipartFormDataItems items = {{"log", log, filename, "text/plain"}};
    if (!code.empty()) items.push_back({"code", code, "", ""});
    return client_->Post("/upload", {{"Accept", "application/json"}}, items);
  }
  std::string Json(const httplib::Result& r, const std::string& field) {
    // The value runs to the next comma, so for the last field it includes the closing "}\n", as
    // the kept-aside check expects.
    return r ? Between(r->body, "\"" + field + "\":", ",") : std::string();
  }
  // What the store holds and the public list shows, to see that nothing changed.
  std::string Snapshot() {
    std::string error, out;
    for (const robot::StoredLog& log : store_->All(error))
      out += std::to_string(log.id) + robot::StateName(log.state) + log.sha256 + "\n";
    const auto list = client_->Get("/received.json");
    return out + (list ? list->body : "no list");
  }

  // Logs in as the chair: the session cookie and the page's CSRF token.
  struct Login {
    std::string cookie, csrf;
  };
  // The login cookie's token is sent both as cookie and as the csrf field; after the 303 the
  // session's own CSRF token is read from the admin page's form. A failed login returns both
  // fields empty.
  Login LogIn() {
    const auto form = client_->Get("/admin");
    const std::string loginToken = CookieOf(form, "kvaro_login");
    const auto in = client_->Post(
        "/admin/login", {{"Cookie", "kvaro_login=" + loginToken}},
        httplib::Params{{"csrf", loginToken}, {"name", "chair"}, {"password", "right password"}});
    Login login;
    if (!in || in->status != 303) return login;
    login.cookie = "kvaro_session=" + CookieOf(in, "kvaro_session");
    const auto page = client_->Get("/admin", {{"Cookie", login.cookie}});
    login.csrf = Between(page->body, "name=\"csrf\" value=\"", "\"");
    return login;
  }
  httplib::Result Act(const Login& login, const std::string& path, httplib::Params params = {}) {
    // Every committee POST carries the session's CSRF token.
    params.emplace("csrf", login.csrf);
    return client_->Post(path, {{"Cookie", login.cookie}}, params);
  }
  httplib::Result See(const Login& login, const std::string& path) {
    return client_->Get(path, {{"Cookie", login.cookie}});
  }
  // Runs the check and waits for it: the committee page's state at its end.
  std::string RunCheck(const Login& login) {
    if (Act(login, "/admin/check")->status != 303) return "not started";
    std::string state;
    for (int i = 0; i < 600 && state.rfind("Done", 0) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      state = Between(See(login, "/admin")->body, "<p id=\"check-state\">", "<");
      if (state.find("failed") != std::string::npos) break;
    }
    return state;
  }

  std::unique_ptr<LogStore> store_;
  std::unique_ptr<RobotServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

// An upload without an Accept header gets an HTML receipt whose fields are read by element id.
TEST_F(RobotServerTest, UploadGivesAReceiptAndTheLogIsListed) {
  const auto form = client_->Get("/");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("2023-06-17 1200 to 2023-06-19 1159 UTC"), std::string::npos);
  EXPECT_NE(form->body.find("2030-01-01 0000 UTC"), std::string::npos);
  EXPECT_NE(form->body.find("enctype=\"multipart/form-data\""), std::string::npos);

  const std::string log = CabrilloLog("SV1AAA", 20, "55");
  httplib::MultipartFormDataItems items = {{"log", log, "SV1AAA.log", "text/plain"}};
  const auto receipt = client_->Post("/upload", items);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->status, 200);
  const std::string& page = receipt->body;
  EXPECT_EQ(Between(page, "<dd id=\"callsign\">", "<"), "SV1AAA");
  // The header lines CabrilloLog writes (SINGLE-OP, ALL, CW, HIGH) show as SOABCW.
  EXPECT_EQ(Between(page, "<dd id=\"category\">", "<"), "SOABCW");
  EXPECT_EQ(Between(page, "<dd id=\"qso-lines\">", "<"), "20");
  EXPECT_EQ(Between(page, "<dd id=\"claimed-header\">", "<"), "55");
  EXPECT_NE(Between(page, "<dd id=\"claimed-recomputed\">", "<"), "none");
  EXPECT_EQ(Between(page, "id=\"sha256\">", "<"), robot::Sha256Hex(log));
  EXPECT_EQ(std::regex_match(Between(page, "id=\"code\"><b>", "<"), std::regex("[0-9a-f]{32}")),
            true);
  // The deadline is 2030, so no late mark.
  EXPECT_EQ(page.find("id=\"late\""), std::string::npos);
  // What the page says is what is stored, byte for byte.
  std::string error;
  const auto active = store_->Active(error);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(store_->Bytes(active[0].id, error), log);
  EXPECT_EQ(Between(page, "<dd id=\"log-id\">", "<"), std::to_string(active[0].id));

  const auto list = client_->Get("/received.json");
  ASSERT_TRUE(list);
  EXPECT_EQ(Header(list, "Content-Type"), "application/json");
  // The public list is compared whole: callsign, category, QSO lines, time received and late flag
  // only.
  EXPECT_EQ(list->body,
            "[\n {\"callsign\":\"SV1AAA\",\"category\":\"SOABCW\","
            "\"qso_lines\":20,\"received\":\"" +
                robot::IsoText(active[0].receivedUnix) + "\",\"late\":false}\n]\n");
  const auto html = client_->Get("/received");
  EXPECT_NE(html->body.find("<tr><td>SV1AAA</td><td>SOABCW</td><td class=\"n\">20</td>"),
            std::string::npos);
  // No e-mail, name or address of the entrant, though the log may give them.
  EXPECT_EQ(html->body.find("EMAIL"), std::string::npos);
  EXPECT_NE(html->body.find("<p>1 log."), std::string::npos);
}

// Logs as editors and old programs save them are taken, and the pages'
// sentences read right whatever the count and with no deadline set.
TEST_F(RobotServerTest, LogsAsEditorsSaveThemAreTakenAndThePagesReadRight) {
  // No deadline is set, and the first page must still read right.
  Start([](RobotOptions&) {}, "");
  EXPECT_NE(client_->Get("/")->body.find("The committee has not set the deadline yet."),
            std::string::npos);
  EXPECT_NE(client_->Get("/received")->body.find("No log has been received yet."),
            std::string::npos);
  // Each ASCII byte followed by a NUL, after the FF FE mark: UTF-16 little-endian text.
  const auto utf16 = [](const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text) bytes += std::string{c, '\0'};
    return bytes;
  };
  std::string crOnly = CabrilloLog("SV1CR", 40);
  // Erasing every LF leaves bare CRs as line ends.
  std::erase(crOnly, '\n');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR alone", crOnly},
      {"UTF-16 with its mark", utf16(CabrilloLog("SV1UTF", 40))},
      {"pasted, 40 KiB", CabrilloLog("SV1PASTE", 500)},
  };
  for (const auto& c : cases) {
    // The pasted case sends the log as a "paste" form field, not a file.
    const auto receipt = std::string(c.name).rfind("pasted", 0) == 0
                             ? client_->Post("/upload", {{"Accept", "application/json"}},
                                             httplib::Params{{"paste", c.bytes}})
                             : Upload(c.bytes);
    ASSERT_TRUE(receipt) << c.name;
    EXPECT_EQ(receipt->status, 200) << c.name << ": " << receipt->body;
    // The hash is of the bytes as sent, UTF-16 included, not of any converted text.
    EXPECT_EQ(Json(receipt, "sha256"), "\"" + robot::Sha256Hex(c.bytes) + "\"") << c.name;
  }
  const std::string list = client_->Get("/received.json")->body;
  EXPECT_NE(list.find("\"SV1CR\",\"category\":\"SOABCW\",\"qso_lines\":40"), std::string::npos)
      << list;
  EXPECT_NE(list.find("\"SV1UTF\",\"category\":\"SOABCW\",\"qso_lines\":40"), std::string::npos);
  EXPECT_NE(list.find("\"SV1PASTE\",\"category\":\"SOABCW\",\"qso_lines\":500"), std::string::npos);
  EXPECT_NE(client_->Get("/received")->body.find("<p>3 logs."), std::string::npos);
}

TEST_F(RobotServerTest, AReUploadReplacesTheLogOnlyWithTheReceiptCode) {
  const auto first = Upload(CabrilloLog("SV1AAA", 5));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  // The receipt code of the first, active log.
  const std::string code = Between(first->body, "\"code\":\"", "\"");
  const std::string listed = client_->Get("/received.json")->body;

  const auto aside = Upload(CabrilloLog("SV1AAA", 6));
  ASSERT_TRUE(aside);
  // A second log without the code is stored aside with 202, and the public list is unchanged.
  EXPECT_EQ(aside->status, 202);
  EXPECT_EQ(Json(aside, "outcome"), "\"kept-aside\"}\n");
  EXPECT_EQ(client_->Get("/received.json")->body, listed);
  const auto wrongCode = Upload(CabrilloLog("SV1AAA", 7), "00000000000000000000000000000000");
  EXPECT_EQ(wrongCode->status, 202);
  EXPECT_EQ(client_->Get("/received.json")->body, listed);

  const auto replacing = Upload(CabrilloLog("SV1AAA", 8), code);
  ASSERT_TRUE(replacing);
  EXPECT_EQ(replacing->status, 200);
  EXPECT_NE(replacing->body.find("\"outcome\":\"replacing\""), std::string::npos);
  EXPECT_NE(client_->Get("/received.json")->body.find("\"qso_lines\":8"), std::string::npos);
  // Every version is kept with its hash.
  std::string error;
  const auto all = store_->All(error);
  // Four versions: the first, two aside and the replacing one; the first is listed last.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].sha256, robot::Sha256Hex(CabrilloLog("SV1AAA", 5)));
  EXPECT_EQ(all[3].state, robot::LogState::Replaced);
}

TEST_F(RobotServerTest, ALogAfterTheDeadlineIsMarkedLate) {
  // A deadline already past, so every upload now is late.
  Start([](RobotOptions&) {}, "2023-06-25 2359");
  const auto late = Upload(CabrilloLog("SV1AAA", 5));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 200);
  EXPECT_NE(late->body.find("\"late\":true"), std::string::npos);
  EXPECT_NE(client_->Get("/received.json")->body.find("\"late\":true"), std::string::npos);
  EXPECT_NE(client_->Get("/received")->body.find("<td>late</td>"), std::string::npos);
  // The HTML receipt says so.
  const auto page = client_->Post(
      "/upload", httplib::MultipartFormDataItems{{"log", CabrilloLog("DL1BBB", 2), "b.log", ""}});
  EXPECT_NE(page->body.find("id=\"late\""), std::string::npos);
}

// Each malformed request gets its status, the expected phrase and the CSP header, and Snapshot
// shows the store and list unchanged.
TEST_F(RobotServerTest, BadRequestsAreRefusedAndChangeNothing) {
  ASSERT_EQ(Upload(CabrilloLog("SV1AAA", 5))->status, 200);
  const std::string before = Snapshot();
  const std::string log = CabrilloLog("DL1BBB", 4);
  const std::string filePart = "name=\"log\"; filename=\"b.log\"";
  // An empty `says` matches any answer, since find("") returns 0.
  const struct {
    const char* name;
    std::string request;
    int status;
    const char* says;  // a part of the answer
  } cases[] = {
      {"ADIF", Post("/upload", Multipart(filePart, "<EOH>\n<CALL:5>DL1BB<EOR>\n")), 422, "ADIF"},
      {"not Cabrillo", Post("/upload", Multipart(filePart, "my log is attached\n")), 422,
       "START-OF-LOG:"},
      {"binary",
       Post("/upload", Multipart(filePart, std::string("\x7f"
                                                       "ELF\x02\x01\0\0",
                                                       8))),
       422, "no text file"},
      {"errors with lines",
       Post("/upload", Multipart(filePart,
                                 "START-OF-LOG: 3.0\nCALLSIGN: DL1BBB\n"
                                 "QSO: 14025 CW 2023-06-17 9900 DL1BBB 599 1 K1ZZ 599 2\n")),
       422, "b.log:3: error:"},
      {"file name with ../",
       Post("/upload", Multipart("name=\"log\"; filename=\"../../robot.db\"", log)), 400,
       "not a plain file name"},
      {"file name with a backslash",
       Post("/upload", Multipart("name=\"log\"; filename=\"..\\\\robot.db\"", log)), 400,
       "not a plain file name"},
      {"a field of no form", Post("/upload", Multipart("name=\"path\"", "/etc/passwd")), 400,
       "field it should not have"},
      {"a file and a paste",
       Post("/upload", "--XyZ\r\nContent-Disposition: form-data; " + filePart + "\r\n\r\n" + log +
                           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"paste\"\r\n\r\n" +
                           log + "\r\n--XyZ--\r\n"),
       400, "not both"},
      {"a code too long", Post("/upload", Multipart("name=\"code\"", std::string(200, 'a'))), 400,
       "no receipt code"},
      {"nothing", Post("/upload", Multipart(filePart, "")), 422, "empty"},
      {"a body too large, by its length",
       "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
       "Content-Length: 104857600\r\n\r\n--XyZ\r\n",
       413, "larger than the robot takes"},
      {"no such page", "GET /../robot.db HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404,
       ""},
      {"a committee action without a session",
       "POST /admin/accept HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
       "application/x-www-form-urlencoded\r\nContent-Length: 4\r\n\r\nid=2",
       403, "Log in first"},
  };
  // Raw sends the request text unchanged, so headers and bodies httplib would not build can be
  // tested.
  for (const auto& c : cases) {
    const RawAnswer answer = Raw(server_->Port(), c.request);
    EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.text.substr(0, 400);
    EXPECT_NE(answer.text.find(c.says), std::string::npos) << c.name << "\n" << answer.text;
    EXPECT_NE(answer.text.find("Content-Security-Policy: default-src 'none'"), std::string::npos)
        << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
  // A NUL ends a file name where the form is read: the name is "a", and no
  // NUL reaches the receipt.
  const RawAnswer nul =
      Raw(server_->Port(),
          Post("/upload", Multipart(std::string("name=\"log\"; filename=\"a\0.log\"", 30), log)));
  EXPECT_EQ(nul.status, 200);
  EXPECT_EQ(nul.text.find('\0'), std::string::npos);
}

// Only a megabyte of a 100,000,000-byte body is sent; a 413 within 8 seconds shows the answer came
// from Content-Length alone.
TEST_F(RobotServerTest, AHundredMegabyteUploadIsRefusedBeforeItIsRead) {
  // A megabyte of the body is sent, and no more: the answer comes from the
  // length alone, and nothing is stored.
  const auto start = std::chrono::steady_clock::now();
  const RawAnswer answer =
      Raw(server_->Port(),
          "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
          "boundary=XyZ\r\nContent-Length: 100000000\r\n\r\n" +
              std::string(1 << 20, 'x'));
  EXPECT_EQ(answer.status, 413);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  std::string error;
  EXPECT_TRUE(store_->All(error).empty());
}

// A SOAPBOX line with a script tag and a file name with an img tag reach the receipt; neither may
// appear unescaped on any page, and each page carries the strict CSP and nosniff headers.
TEST_F(RobotServerTest, PagesEscapeWhatTheyShowAndForbidScripts) {
  // A call the reader takes, and a category value it refuses, would both
  // reach a page; the log's warnings do, with the file's name.
  std::string log = CabrilloLog("SV1AAA", 3);
  // The line goes before the first QSO line, among the header lines.
  log.insert(log.find("QSO:"), "SOAPBOX: <script>alert(1)</script>\r\n");
  const auto receipt = client_->Post(
      "/upload",
      httplib::MultipartFormDataItems{{"log", log, "<img src=x onerror=alert(1)>.log", ""}});
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->body.find("<img src=x"), std::string::npos);
  EXPECT_EQ(receipt->body.find("<script"), std::string::npos);
  for (const char* path : {"/", "/received", "/admin", "/results"}) {
    const auto page = client_->Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(Header(page, "Content-Security-Policy"),
              "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
              "base-uri 'none'; frame-ancestors 'none'")
        << path;
    EXPECT_EQ(Header(page, "X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(page->body.find("<script"), std::string::npos) << path;
  }
}

// With a burst of 2, the third upload from one address is refused with 429 and Retry-After 600;
// the refused log is not stored.
TEST_F(RobotServerTest, UploadsFromOneAddressAreLimited) {
  Start([](RobotOptions& o) {
    o.uploadBurst = 2;
    o.uploadsPerHour = 2;
  });
  EXPECT_EQ(Upload(CabrilloLog("SV1AAA", 2))->status, 200);
  EXPECT_EQ(Upload(CabrilloLog("DL1BBB", 2))->status, 200);
  const auto third = Upload(CabrilloLog("K1ZZ", 2));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429);
  EXPECT_EQ(Header(third, "Retry-After"), "600");
  std::string error;
  EXPECT_EQ(store_->All(error).size(), 2u);
  // The pages stay open to the address.
  EXPECT_EQ(client_->Get("/received")->status, 200);
}

TEST_F(RobotServerTest, BehindAProxyTheLastForwardedAddressIsTheClients) {
  // Returns 0 when no answer came, so a failed request never matches an expected status.
  const auto from = [this](const std::string& forwarded, const std::string& call) {
    const auto r =
        client_->Post("/upload", {{"X-Forwarded-For", forwarded}},
                      httplib::MultipartFormDataItems{{"log", CabrilloLog(call, 2), "a.log", ""}});
    return r ? r->status : 0;
  };
  // Each pass restarts the server; the callsigns differ by pass so every upload is a first log and
  // gets 200 when allowed, not 202 for a version kept aside.
  for (const bool trusted : {true, false}) {
    Start([trusted](RobotOptions& o) {
      o.uploadBurst = 1;
      o.uploadsPerHour = 1;
      o.trustProxy = trusted;
    });
    // The proxy adds the address it sees last; what a client writes before
    // it picks no other bucket. Without --trust-proxy the header is no one's.
    const std::string n = trusted ? "1" : "2";
    EXPECT_EQ(from("198.51.100.7", "SV" + n + "AAA"), 200);
    EXPECT_EQ(from("10.0.0.1, 198.51.100.8", "DL" + n + "BBB"), trusted ? 200 : 429);
    EXPECT_EQ(from("198.51.100.8, 198.51.100.7", "K" + n + "ZZ"), 429);
  }
}

// The header block never ends; the idle limit of 2 s set in Start must close the connection well
// within 8 s.
TEST_F(RobotServerTest, AnIdleOrSlowConnectionIsClosed) {
  // Headers that never end: the server closes after its timeout (2 s here).
  const auto start = std::chrono::steady_clock::now();
  const RawAnswer answer = Raw(server_->Port(), "POST /upload HTTP/1.1\r\nHost: x\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_NE(answer.status, 200);
}

// The login form sets a 32-character kvaro_login cookie and puts the same token in its csrf field;
// only a POST carrying both, with the right password, opens a session.
TEST_F(RobotServerTest, TheCommitteeLogsInWithTheCsrfTokenOfItsForm) {
  const auto form = client_->Get("/admin");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  const std::string token = CookieOf(form, "kvaro_login");
  ASSERT_EQ(token.size(), 32u);
  EXPECT_NE(form->body.find("name=\"csrf\" value=\"" + token + "\""), std::string::npos);
  const auto post = [&](const std::string& cookie, const std::string& csrf,
                        const std::string& password) {
    return client_->Post(
        "/admin/login", {{"Cookie", cookie}},
        httplib::Params{{"csrf", csrf}, {"name", "chair"}, {"password", password}});
  };
  // Without the form's token, with another, or a wrong password: no session.
  for (const auto& [cookie, csrf, password] :
       {std::tuple<std::string, std::string, std::string>{"", "", "right password"},
        {"kvaro_login=" + token, "", "right password"},
        {"kvaro_login=" + token, std::string(32, 'a'), "right password"},
        {"", token, "right password"},
        {"kvaro_login=" + token, token, "wrong password"}}) {
    const auto refused = post(cookie, csrf, password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << cookie << " " << csrf << " " << password;
    EXPECT_EQ(CookieOf(refused, "kvaro_session"), "");
  }
  const auto in = post("kvaro_login=" + token, token, "right password");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->status, 303);
  std::string setCookie;
  for (std::size_t i = 0; i < in->get_header_value_count("Set-Cookie"); ++i)
    if (in->get_header_value("Set-Cookie", i).rfind("kvaro_session=", 0) == 0)
      setCookie = in->get_header_value("Set-Cookie", i);
  // The session cookie must be HttpOnly and SameSite=Strict.
  EXPECT_NE(setCookie.find("; HttpOnly"), std::string::npos) << setCookie;
  EXPECT_NE(setCookie.find("; SameSite=Strict"), std::string::npos) << setCookie;
  const auto page =
      client_->Get("/admin", {{"Cookie", "kvaro_session=" + CookieOf(in, "kvaro_session")}});
  EXPECT_NE(page->body.find("Logged in as <b>chair</b>"), std::string::npos);
}

// With a burst of 2 failed logins, the next attempt gets 429 even with the right password.
TEST_F(RobotServerTest, FailedLoginsFromOneAddressAreLimited) {
  Start([](RobotOptions& o) { o.failedLoginBurst = 2; });
  for (int i = 0; i < 2; ++i) {
    // Each attempt fetches a fresh form so the CSRF check passes and only the password fails.
    const auto form = client_->Get("/admin");
    const std::string token = CookieOf(form, "kvaro_login");
    EXPECT_EQ(client_
                  ->Post("/admin/login", {{"Cookie", "kvaro_login=" + token}},
                         httplib::Params{{"csrf", token}, {"name", "chair"}, {"password", "guess"}})
                  ->status,
              403);
  }
  // Now even the right password waits.
  const auto form = client_->Get("/admin");
  const std::string token = CookieOf(form, "kvaro_login");
  EXPECT_EQ(client_
                ->Post("/admin/login", {{"Cookie", "kvaro_login=" + token}},
                       httplib::Params{
                           {"csrf", token}, {"name", "chair"}, {"password", "right password"}})
                ->status,
            429);
}

// Every committee POST needs a valid session and its 64-character CSRF token, and every committee
// GET a valid session; the actions then work and refuse what their state forbids.
TEST_F(RobotServerTest, CommitteeActionsNeedTheSessionAndItsCsrfToken) {
  ASSERT_EQ(Upload(CabrilloLog("SV1AAA", 5))->status, 200);
  const auto aside = Upload(CabrilloLog("SV1AAA", 9));
  ASSERT_EQ(aside->status, 202);
  // The id of the version kept aside, taken from the JSON receipt.
  const std::string id = Between(aside->body, "\"id\":", ",");
  const Login login = LogIn();
  ASSERT_FALSE(login.cookie.empty());
  ASSERT_EQ(login.csrf.size(), 64u);
  const std::string before = Snapshot();
  const struct {
    const char* name;
    std::string cookie, csrf;
  } refused[] = {
      {"no session", "", login.csrf},
      {"a session that is none", "kvaro_session=" + std::string(64, 'f'), login.csrf},
      {"no CSRF token", login.cookie, ""},
      {"another CSRF token", login.cookie, std::string(64, '0')},
  };
  for (const auto& c : refused) {
    // The params include a deadline, so a refused /admin/deadline that still changed the setting
    // would show below.
    for (const char* path : {"/admin/accept", "/admin/reject", "/admin/deadline", "/admin/check",
                             "/admin/publish", "/admin/logout"}) {
      httplib::Params params{{"id", id}, {"deadline", "2023-07-01 0000"}};
      if (!c.csrf.empty()) params.emplace("csrf", c.csrf);
      const auto r = client_->Post(path, {{"Cookie", c.cookie}}, params);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403) << c.name << " " << path;
    }
    for (const char* path : {"/admin/logs.zip", "/admin/results", "/admin/log?id=1"}) {
      // A real session with a bad token would pass a GET, so only rows with no valid session are
      // tried here.
      if (c.cookie == login.cookie) continue;  // a GET needs no CSRF token
      EXPECT_EQ(client_->Get(path, {{"Cookie", c.cookie}})->status, 403) << c.name << " " << path;
    }
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
  std::string error;
  EXPECT_EQ(store_->Setting("deadline", error), "2030-01-01 0000");

  // With both, each action is done.
  EXPECT_EQ(Act(login, "/admin/accept", {{"id", id}})->status, 303);
  EXPECT_NE(client_->Get("/received.json")->body.find("\"qso_lines\":9"), std::string::npos);
  // The log is active now, so a second accept is a conflict, 409.
  EXPECT_EQ(Act(login, "/admin/accept", {{"id", id}})->status, 409);
  const auto another = Upload(CabrilloLog("SV1AAA", 11));
  ASSERT_EQ(another->status, 202);
  const std::string other = Between(another->body, "\"id\":", ",");
  EXPECT_EQ(Act(login, "/admin/reject", {{"id", other}})->status, 303);
  EXPECT_EQ(store_->Get(std::stoll(other), error)->state, robot::LogState::Rejected);
  EXPECT_NE(client_->Get("/received.json")->body.find("\"qso_lines\":9"), std::string::npos);
  // A deadline that is no minute, lies before the contest's end or in a year
  // no committee means changes nothing.
  for (const char* wrong :
       {"2023-06-20 99", "2023-06-19 1158", "9999-06-25 2359", "2100-01-01 0000"}) {
    const auto refused = Act(login, "/admin/deadline", {{"deadline", wrong}});
    EXPECT_EQ(refused->status, 400) << wrong;
    EXPECT_NE(refused->body.find("Nothing was changed"), std::string::npos) << refused->body;
  }
  EXPECT_EQ(store_->Setting("deadline", error), "2030-01-01 0000");
  // A deadline at the contest's very end is taken; every log received now is after it, so the list
  // shows late true.
  EXPECT_EQ(Act(login, "/admin/deadline", {{"deadline", "2023-06-19 1159"}})->status, 303);
  EXPECT_EQ(store_->Setting("deadline", error), "2023-06-19 1159");
  EXPECT_NE(client_->Get("/received.json")->body.find("\"late\":true"), std::string::npos);
  EXPECT_EQ(Act(login, "/admin/logout")->status, 303);
  // After logout the old session cookie opens nothing.
  EXPECT_EQ(client_->Get("/admin/logs.zip", {{"Cookie", login.cookie}})->status, 403);
}

TEST_F(RobotServerTest, TheCommitteeDownloadsChecksAndPublishes) {
  // DL1ABC0 is among the calls CabrilloLog works, so the two logs hold QSOs with each other.
  const std::string a = CabrilloLog("SV1AAA", 30), b = CabrilloLog("DL1ABC0", 12);
  const auto receiptA = Upload(a), receiptB = Upload(b);
  ASSERT_EQ(receiptA->status, 200);
  ASSERT_EQ(receiptB->status, 200);
  const std::string codeA = Between(receiptA->body, "\"code\":\"", "\""),
                    codeB = Between(receiptB->body, "\"code\":\"", "\"");
  const Login login = LogIn();
  // Before publication both pages say so, as no error.
  for (const char* path : {"/results", "/report"}) {
    const auto notYet = client_->Get(path);
    EXPECT_EQ(notYet->status, 200) << path;
    EXPECT_NE(notYet->body.find("<p id=\"notice\">The results have not been published yet."),
              std::string::npos)
        << notYet->body;
  }
  // Publishing before any check is a conflict, 409.
  EXPECT_EQ(Act(login, "/admin/publish")->status, 409);  // nothing checked yet

  const auto zip = client_->Get("/admin/logs.zip", {{"Cookie", login.cookie}});
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->status, 200);
  EXPECT_EQ(Header(zip, "Content-Type"), "application/zip");
  WriteFile("logs.zip", zip->body);
  WriteFile("a.log", a);
  WriteFile("b.log", b);
  // Python's zipfile checks the archive's CRCs, lists the names and compares each entry with the
  // bytes uploaded.
  const Outcome unzip = RunCommand(
      "python3",
      "-c \"import zipfile; z = zipfile.ZipFile('logs.zip'); assert z.testzip() is None; "
      "print(z.namelist(), z.read('SV1AAA.log') == open('a.log', 'rb').read(), "
      "z.read('DL1ABC0.log') == open('b.log', 'rb').read())\"");
  // Entries are named callsign.log and listed in name order.
  EXPECT_EQ(unzip.out, "['DL1ABC0.log', 'SV1AAA.log'] True True\n") << unzip.err;

  const std::string state = RunCheck(login);
  ASSERT_EQ(state.rfind("Done", 0), 0u) << state;
  EXPECT_NE(state.find("2 logs."), std::string::npos) << state;
  // The check writes its files under check/, here qsos.csv with a header row.
  EXPECT_EQ(ReadFile("check/qsos.csv").substr(0, 9), "callsign,");
  const auto draft = client_->Get("/admin/results", {{"Cookie", login.cookie}});
  EXPECT_NE(draft->body.find("checked results"), std::string::npos);
  // Until published, the checked results show only on the committee's page; the public pages still
  // say not published.
  EXPECT_NE(client_->Get("/results")->body.find("not been published"), std::string::npos);
  EXPECT_NE(
      client_->Post("/report", httplib::Params{{"code", codeA}})->body.find("not been published"),
      std::string::npos);

  ASSERT_EQ(Act(login, "/admin/publish")->status, 303);
  const auto results = client_->Get("/results");
  ASSERT_TRUE(results);
  EXPECT_EQ(results->status, 200);
  // The public results page is exactly the checker's results.html.
  EXPECT_EQ(results->body, ReadFile("check/results.html"));
  EXPECT_NE(results->body.find("SV1AAA"), std::string::npos);

  // Each entrant opens their own report with their receipt code, as the
  // page and as the checker's text file; any other code opens none.
  const auto reportA = client_->Post("/report", httplib::Params{{"code", codeA}});
  ASSERT_EQ(reportA->status, 200);
  EXPECT_NE(reportA->body.find("<h1>Log check report: SV1AAA</h1>"), std::string::npos);
  const auto textA = client_->Post("/report.txt", httplib::Params{{"code", codeA}});
  // The text report is the checker's file for that callsign, sent as an attachment named after it.
  EXPECT_EQ(textA->body, ReadFile("check/ubn/SV1AAA.txt"));
  EXPECT_EQ(Header(textA, "Content-Disposition"), "attachment; filename=\"SV1AAA.txt\"");
  EXPECT_EQ(client_->Get("/report.txt?code=" + codeB)->body, ReadFile("check/ubn/DL1ABC0.txt"));
  // B's report links to its own text file, never A's.
  EXPECT_EQ(client_->Get("/report?code=" + codeB)->body.find("SV1AAA.txt"), std::string::npos);
  // A log sent for SV1AAA without its code gets a code of its own, which
  // opens nothing; nor does a made-up or overlong one.
  const auto aside = Upload(CabrilloLog("SV1AAA", 3));
  ASSERT_EQ(aside->status, 202);
  for (const std::string& wrong :
       {Between(aside->body, "\"code\":\"", "\""), std::string(32, '0'), std::string(5000, 'a')}) {
    const auto none = client_->Post("/report", httplib::Params{{"code", wrong}});
    EXPECT_EQ(none->status, 404);
    EXPECT_NE(none->body.find("No published report belongs to that receipt code"),
              std::string::npos);
    EXPECT_EQ(none->body.find("SV1AAA"), std::string::npos);
  }
  // One version of a log, by its id, byte for byte.
  EXPECT_EQ(client_->Get("/admin/log?id=1", {{"Cookie", login.cookie}})->body, a);
  // An id that is not a number is a 404.
  EXPECT_EQ(client_->Get("/admin/log?id=../1", {{"Cookie", login.cookie}})->status, 404);
}

// The committee reads a log's verdicts beside the partner's lines, rules on
// one QSO with a reason, and sees what the next check changes against the
// results published; the entrant's report shows the ruling.
TEST_F(RobotServerTest, TheCommitteeReviewsALogAndRulesOnAQso) {
  // SV1AAA's first QSO is with DL1ABC0, whose log does not hold it: a NIL.
  const auto receipt = Upload(CabrilloLog("SV1AAA", 12));
  ASSERT_EQ(Upload(CabrilloLog("DL1ABC0", 12))->status, 200);
  const std::string id = Between(receipt->body, "\"id\":", ","),
                    code = Between(receipt->body, "\"code\":\"", "\"");
  const Login login = LogIn();
  // Review needs a finished check, so before one it is 404.
  EXPECT_EQ(See(login, "/admin/review?id=" + id)->status, 404);  // not checked yet
  ASSERT_EQ(RunCheck(login).rfind("Done", 0), 0u);
  ASSERT_EQ(Act(login, "/admin/publish")->status, 303);

  const auto all = See(login, "/admin/review?id=" + id);
  ASSERT_EQ(all->status, 200);
  const auto rows = [](const std::string& page) {
    std::size_t n = 0;
    // Counts row openings; advancing past each match finds the next.
    for (std::size_t at = 0; (at = page.find("<tr id=\"line-", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(rows(all->body), 12u);
  const std::string nils = See(login, "/admin/review?id=" + id + "&status=nil")->body;
  ASSERT_GE(rows(nils), 1u) << nils;
  // Counting only up to the last </table> gives the same number, so every matched row lies inside
  // that table.
  EXPECT_EQ(rows(nils), rows(nils.substr(0, nils.rfind("</table>"))));
  EXPECT_NE(nils.find("<tr id=\"line-7\"><td class=\"n\">7</td><td>2023-06-17 1300 20m CW DL1ABC0 "
                      "sent 599 001 received 599 010</td><td class=\"dupe\">nil</td>"),
            std::string::npos)
      << nils;
  EXPECT_EQ(nils.find("<td class=\"yes\">good</td>"), std::string::npos);

  // Rulings that cannot be taken change nothing.
  const struct {
    httplib::Params params;
    int status;
  } refused[] = {
      {{{"id", id}, {"line", "7"}, {"ruling", "good"}, {"reason", ""}}, 400},
      {{{"id", id}, {"line", "7"}, {"ruling", "splendid"}, {"reason", "x"}}, 400},
      {{{"id", id}, {"line", "3"}, {"ruling", "good"}, {"reason", "x"}}, 400},
      {{{"id", id}, {"line", "7"}, {"ruling", "good"}, {"reason", std::string(501, 'x')}}, 400},
      {{{"id", "99"}, {"line", "7"}, {"ruling", "good"}, {"reason", "x"}}, 400},
  };
  for (const auto& r : refused) EXPECT_EQ(Act(login, "/admin/rule", r.params)->status, r.status);
  EXPECT_EQ(client_
                ->Post("/admin/rule", {{"Cookie", login.cookie}},
                       httplib::Params{
                           {"id", id}, {"line", "7"}, {"ruling", "good"}, {"reason", "no csrf"}})
                ->status,
            403);
  std::string error;
  // None of the refused rulings was stored.
  EXPECT_TRUE(store_->Rulings(error).empty());

  const auto ruled = Act(login, "/admin/rule",
                         {{"id", id},
                          {"line", "7"},
                          {"ruling", "good"},
                          {"reason", "DL1ABC0 confirmed it by e-mail"},
                          {"status_filter", "nil"}});
  ASSERT_EQ(ruled->status, 303);
  EXPECT_EQ(Header(ruled, "Location"), "/admin/review?id=" + id + "&done=ruled&status=nil#line-7");
  EXPECT_NE(See(login, "/admin/review?id=" + id)
                ->body.find("<b>good</b>: DL1ABC0 confirmed it by e-mail (chair)"),
            std::string::npos);
  // A ruling takes effect only at the next check, so nothing has moved yet.
  EXPECT_NE(See(login, "/admin/changes")->body.find("No place or score moved"), std::string::npos);

  // The next check applies it: the score moves against the published one,
  // and, published, the entrant's report gives the reason.
  ASSERT_EQ(RunCheck(login).rfind("Done", 0), 0u);
  EXPECT_NE(ReadFile("rulings.csv")
                .find("SV1AAA,2023-06-17 1300,20m,DL1ABC0,good,DL1ABC0 confirmed it by e-mail"),
            std::string::npos)
      << ReadFile("rulings.csv");
  const std::string changes = See(login, "/admin/changes")->body;
  // SV1AAA gains the QSO and passes DL1ABC0, whose score stays.
  EXPECT_NE(changes.find("<p id=\"summary\">2 entrants differ from the results published."),
            std::string::npos)
      << changes;
  // The columns run place published, place now, score published, score now: DL1ABC0 falls from 1
  // to 2 with 264 both times.
  EXPECT_NE(changes.find("<tr><td>DL1ABC0</td><td>SOABCW</td><td class=\"n\">1</td><td "
                         "class=\"n\">2</td><td class=\"n\">264</td><td class=\"n\">264</td></tr>"),
            std::string::npos);
  // SV1AAA gains the ruled QSO, 256 to 272, and rises from 2 to 1.
  EXPECT_NE(changes.find("<tr><td>SV1AAA</td><td>SOABCW</td><td class=\"n\">2</td><td "
                         "class=\"n\">1</td><td class=\"n\">256</td><td class=\"n\">272</td></tr>"),
            std::string::npos);
  EXPECT_EQ(
      client_->Post("/report.txt", httplib::Params{{"code", code}})->body.find("confirmed it"),
      std::string::npos);  // not published yet
  ASSERT_EQ(Act(login, "/admin/publish")->status, 303);
  EXPECT_NE(client_->Post("/report.txt", httplib::Params{{"code", code}})
                ->body.find("DL1ABC0 confirmed it by e-mail"),
            std::string::npos);
  // Once published, the new results are the published ones, so no difference remains.
  EXPECT_NE(See(login, "/admin/changes")->body.find("No place or score moved"), std::string::npos);

  // Taken back, the ruling is gone from the next check's file.
  ASSERT_EQ(Act(login, "/admin/rule", {{"id", id}, {"line", "7"}, {"ruling", ""}, {"reason", ""}})
                ->status,
            303);
  EXPECT_TRUE(store_->Rulings(error).empty());
}

// Logs by e-mail: each message's log stored exactly as an upload, the
// sender answered with the receipt or the refusal through sendmail, no
// answer to a bounce or an auto-reply, and a message too large refused
// unread; every message taken once.
TEST_F(RobotServerTest, LogsByMailAreStoredAsUploadsAndAnswered) {
  for (const char* dir : {"mail/new", "mail/cur", "mail/tmp", "sent"}) fs::create_directories(dir);
  const std::string sendmail = (fs::current_path() / "sendmail").string();
  WriteFile("sendmail", "#!/bin/sh\nn=$(ls " + (fs::current_path() / "sent").string() +
                            " | wc -l)\n{ echo \"ARGS: $*\"; cat; } > " +
                            (fs::current_path() / "sent").string() + "/$n.eml\n");
  fs::permissions("sendmail", fs::perms::owner_all);
  Start([&sendmail](RobotOptions& o) {
    o.mail.maildir = "mail";
    o.mail.from = "logs@contest.example.org";
    o.mail.sendmail = sendmail;
    o.mail.publicUrl = "https://logs.example.org";
    o.mail.pollSeconds = 0;  // taken when the test says
  });
  // The answers, their quoted-printable undone.
  const auto sent = [] {
    std::vector<std::string> out;
    for (int i = 0; fs::exists("sent/" + std::to_string(i) + ".eml"); ++i) {
      std::string text = ReadFile("sent/" + std::to_string(i) + ".eml");
      for (const char* soft : {"=\r\n", "=\n"})
        for (std::size_t at; (at = text.find(soft)) != std::string::npos;)
          text.erase(at, std::string(soft).size());
      for (std::size_t at; (at = text.find("=3D")) != std::string::npos;) text.replace(at, 3, "=");
      out.push_back(text);
    }
    return out;
  };
  // Written in tmp and renamed into new, so the robot never sees half a message.
  const auto deliver = [](const std::string& name, const std::string& message) {
    WriteFile("mail/tmp/" + name, message);
    fs::rename("mail/tmp/" + name, "mail/new/" + name);
  };
  deliver("1.a", ThunderbirdMail(MailLog()));
  deliver("2.b", LoggerMail());
  deliver("3.c", BounceMail());
  deliver("4.d", AutoReplyMail());
  deliver("5.e", TwoLogsMail());
  deliver("6.f",
          "From: Someone <someone@example.net>\r\nSubject: question\r\n\r\nWhen is the "
          "deadline?\r\n");
  {
    std::ofstream big("mail/tmp/7.g", std::ios::binary);
    big << "From: big@example.net\r\nSubject: all my logs\r\n\r\n";
    const std::string line(998, 'A');
    // 52,000 lines of 998 bytes plus CR LF are 52,000,000 bytes, past the 24 MiB (25,165,824
    // bytes) the answer names.
    for (int i = 0; i < 52'000; ++i) big << line << "\r\n";  // some 50 MB
  }
  fs::rename("mail/tmp/7.g", "mail/new/7.g");
  // All seven messages count as taken, whether stored, answered or skipped; a second call finds
  // none.
  EXPECT_EQ(server_->TakeMailNow(), 7u);
  EXPECT_EQ(server_->TakeMailNow(), 0u);  // each taken once
  EXPECT_TRUE(fs::is_empty("mail/new"));
  // A taken message moves to cur with the ":2,S" suffix.
  EXPECT_TRUE(fs::exists("mail/cur/1.a:2,S"));

  std::string error;
  const auto active = store_->Active(error);
  ASSERT_EQ(active.size(), 2u);  // DL1ABC and SV1ABC, nothing of the others
  EXPECT_EQ(active[1].facts.callsign, "SV1ABC");
  EXPECT_EQ(active[1].sha256, robot::Sha256Hex(MailLog()));  // the attachment as it was sent
  // A mailed log's address is the sender prefixed with "mail:".
  EXPECT_EQ(active[1].address, "mail:sv1abc@example.gr");

  std::vector<std::string> answers = sent();
  // Seven messages less the bounce and the auto-reply: answers for 1.a, 2.b, 5.e, 6.f and 7.g, in
  // that order.
  ASSERT_EQ(answers.size(), 5u);  // no answer to the bounce or the auto-reply
  const std::string& receipt = answers[0];
  // sendmail is run with -i -t and the robot's address as envelope sender.
  EXPECT_EQ(receipt.rfind("ARGS: -i -t -f logs@contest.example.org\n", 0), 0u) << receipt;
  EXPECT_NE(receipt.find("To: sv1abc@example.gr"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("In-Reply-To: <6a1b2c3d-0001@example.gr>"), std::string::npos);
  EXPECT_NE(receipt.find("Auto-Submitted: auto-replied"), std::string::npos);
  EXPECT_NE(receipt.find("SHA-256:          " + robot::Sha256Hex(MailLog())), std::string::npos);
  const std::string code = Between(receipt, "Receipt code:     ", "\n");
  ASSERT_EQ(code.size(), 32u) << receipt;
  EXPECT_NE(receipt.find("https://logs.example.org/report?code=" + code), std::string::npos);
  EXPECT_NE(answers[1].find("To: dl1abc@example.de"), std::string::npos);
  EXPECT_NE(answers[2].find("Your message carries 2 different logs (a.log, b.log). Send one log "
                            "in a message. Nothing was stored."),
            std::string::npos)
      << answers[2];
  EXPECT_NE(answers[3].find("No Cabrillo log was found in your message."), std::string::npos);
  // The message too large was refused from its head alone.
  EXPECT_NE(answers[4].find("To: big@example.net"), std::string::npos);
  EXPECT_NE(answers[4].find("is larger than the robot takes (24 MiB); nothing of it was read."),
            std::string::npos)
      << answers[4];

  // A corrected log with the receipt code in the subject replaces the first.
  deliver("8.h", ThunderbirdMail(CabrilloLog("SV1ABC", 5), "Re: Your log SV1ABC, code " + code));
  EXPECT_EQ(server_->TakeMailNow(), 1u);
  EXPECT_NE(client_->Get("/received.json")
                ->body.find("\"SV1ABC\",\"category\":\"SOABCW\",\"qso_lines\":5"),
            std::string::npos);
  answers = sent();
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_NE(answers[5].find("replaces the log you sent before"), std::string::npos) << answers[5];

  // One sender's flood: the logs beyond a client's bucket of uploads (20
  // at once) are moved unread and unanswered.
  for (int i = 0; i < 22; ++i) {
    std::string message = LoggerMail("DL" + std::to_string(i) + "FLD");
    message.replace(0, message.find("\r\n"), "From: flood@example.net");
    deliver("9." + std::to_string(100 + i), message);
  }
  EXPECT_EQ(server_->TakeMailNow(), 22u);
  EXPECT_EQ(store_->Active(error).size(), 2u + 20u);
  EXPECT_EQ(sent().size(), 6u + 20u);
}

// The committee rejects and deletes a marked log with reasons shown escaped in its history; a
// deleted log stops counting against the address limit, and the QSO-line limit is a stored
// setting.
TEST_F(RobotServerTest, TheCommitteeClearsJunkWithAReasonInEachLogsHistory) {
  Start([](RobotOptions& o) {
    WriteFile("known.scp", "SV1AAA\nDL1BBB\n");
    o.scp = "known.scp";
    // Three versions per address; the test's uploads all come from 127.0.0.1.
    o.store.versionsPerAddress = 3;
    o.backupDir = "backups";
    o.backupHours = 0;
    fs::create_directory("backups");
  });
  ASSERT_EQ(Upload(CabrilloLog("SV1AAA", 5))->status, 200);
  // A call in no list that no log worked is marked for review.
  const auto junk = Upload(CabrilloLog("K9JUNK", 300));
  ASSERT_EQ(junk->status, 200);
  const std::string id = Between(junk->body, "\"id\":", ",");
  const Login login = LogIn();
  const auto page = client_->Get("/admin", {{"Cookie", login.cookie}});
  EXPECT_NE(page->body.find("id=\"review-" + id + "\""), std::string::npos);
  EXPECT_NE(page->body.find("1 log awaits your look"), std::string::npos);
  EXPECT_EQ(page->body.find("id=\"review-1\""), std::string::npos);

  // An active log is rejected, then deleted; each with its reason.
  EXPECT_EQ(Act(login, "/admin/reject", {{"id", id}, {"reason", "made-up <call>"}})->status, 303);
  EXPECT_EQ(client_->Get("/received.json")->body.find("K9JUNK"), std::string::npos);
  std::string error;
  // The bytes of the stored logs before the delete, which must drop.
  const std::int64_t storedBefore = *store_->StoredBytes(error);
  EXPECT_EQ(Act(login, "/admin/delete", {{"id", id}, {"reason", "junk"}})->status, 303);
  EXPECT_LT(*store_->StoredBytes(error), storedBefore);
  EXPECT_EQ(client_->Get("/admin/log?id=" + id, {{"Cookie", login.cookie}})->status, 404);
  const auto history = client_->Get("/admin/history?id=" + id, {{"Cookie", login.cookie}});
  ASSERT_EQ(history->status, 200);
  // The reason's angle brackets appear escaped in the history page.
  EXPECT_NE(history->body.find("rejected</td><td>made-up &lt;call&gt;"), std::string::npos);
  EXPECT_NE(history->body.find("deleted</td><td>junk"), std::string::npos);
  // Accept on an active log with no review mark is a conflict.
  EXPECT_EQ(Act(login, "/admin/accept", {{"id", "1"}})->status, 409);  // active, no mark

  // The versions from one address: the deleted one no longer counts.
  ASSERT_EQ(Upload(CabrilloLog("DL1BBB", 3))->status, 200);
  ASSERT_EQ(Upload(CabrilloLog("DL1BBB", 4))->status, 202);
  // From this address: SV1AAA, DL1BBB and the DL1BBB version aside make three; the deleted K9JUNK
  // is not counted, so the next upload is refused.
  const auto capped = Upload(CabrilloLog("DL1BBB", 6));
  EXPECT_EQ(capped->status, 429);
  EXPECT_NE(capped->body.find("as many as it keeps from one"), std::string::npos) << capped->body;

  // The committee's limit on QSO lines refuses a log before it is read.
  EXPECT_EQ(Act(login, "/admin/limits", {{"max_qso_lines", "0"}})->status, 400);
  EXPECT_EQ(Act(login, "/admin/limits", {{"max_qso_lines", "3"}})->status, 303);
  EXPECT_EQ(store_->Setting("max_qso_lines", error), "3");
  // The restart sets no limit in its options, so the limit of 3 can only come from the stored
  // setting; a 5-QSO log is refused with 422.
  Start([](RobotOptions& o) { o.scp = "known.scp"; });  // kept across a restart
  const auto tooLong = Upload(CabrilloLog("SV2CCC", 5));
  EXPECT_EQ(tooLong->status, 422);
  EXPECT_NE(tooLong->body.find("at most 3 (the committee's limit)"), std::string::npos);
}

TEST_F(RobotServerTest, StorageQuotaAndBackups) {
  Start([](RobotOptions& o) {
    // A 2000-byte storage limit: a 5-QSO log fits, a 30-QSO one is refused with 507.
    o.store.storedBytes = 2000;
    o.backupDir = "backups";
    o.backupHours = 0;
    fs::create_directory("backups");
  });
  ASSERT_EQ(Upload(CabrilloLog("SV1AAA", 5))->status, 200);
  const auto full = Upload(CabrilloLog("DL1BBB", 30));
  EXPECT_EQ(full->status, 507);
  EXPECT_NE(full->body.find("storage for logs is full"), std::string::npos);
  const Login login = LogIn();
  // A backup on demand writes one robot-* file in backups with owner-only permissions, and the
  // admin page names it.
  EXPECT_EQ(Act(login, "/admin/backup")->status, 303);
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator("backups")) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].filename().string().rfind("robot-", 0), 0u);
  EXPECT_EQ(fs::status(backups[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(
      client_->Get("/admin", {{"Cookie", login.cookie}})->body.find(backups[0].filename().string()),
      std::string::npos);
}

TEST_F(RobotServerTest, WithoutPasswordsTheCommitteesSideIsClosed) {
  // With no committee the admin page and the login are both 403, even for a known name.
  Start([](RobotOptions& o) { o.committee.reset(); });
  EXPECT_EQ(client_->Get("/admin")->status, 403);
  EXPECT_EQ(client_->Post("/admin/login", httplib::Params{{"name", "chair"}})->status, 403);
}

}  // namespace
}  // namespace kvaro::test
