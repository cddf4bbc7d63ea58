// The HTTP server over real sockets on 127.0.0.1: routes and forms, the
// refusals made before a body is read, and the bounds a hostile client
// pushes against (slow clients, header floods, full queues, bodies in hand).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_http.h"
#include "tools/http/http.h"

namespace kvaro::test {
namespace {

using http::Limits;
using http::Request;
using http::Response;
using http::Server;

// "more" holds extra header lines, each ending in CR LF. The final CR LF ends the header block.
// "Connection: close" asks the server to end the connection after one answer.
std::string Get(const std::string& path, const std::string& more = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + more + "\r\n";
}
std::string Post(const std::string& path, const std::string& type, const std::string& body,
                 const std::string& more = "") {
  // Content-Length is taken from body.size(), and the body follows the blank line at once.
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + more + "\r\n" + body;
}
std::string BodyOf(const RawAnswer& a) {
  // The body is everything after the first blank line, or empty if the headers never end. A
  // chunked body is returned still encoded.
  const std::size_t at = a.text.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : a.text.substr(at + 4);
}

// Each chunk is a hex size line, the data, then CR LF, and a zero size ends the body. For example,
// "5\r\nhead;\r\n0\r\n\r\n" gives "head;": remove_prefix skips end+2 for the size line, then size
// bytes of data and 2 for the trailing CR LF.
std::string Dechunked(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::size_t size = std::stoul(std::string(text.substr(0, end)), nullptr, 16);
    if (size == 0) break;
    out += text.substr(end + 2, size);
    text.remove_prefix(end + 2 + size + 2);
  }
  return out;
}

// A gate the handlers wait at until the test opens it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  // Counted before the lock is taken, and never lowered, so a test can spin until a handler has
  // reached Wait.
  std::atomic<int> waiting{0};
  void Wait() {
    ++waiting;
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers spurious wakeups and an Open that came before Wait.
    cv.wait(lock, [this] { return open; });
  }
  void Open() {
    // "open" is set under the mutex, so a waiter between its check and its sleep cannot miss the
    // notify.
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
};

class ServerTest : public ::testing::Test {
 protected:
  // The routes are added before Start. Port 0 lets the system choose a free port, which is read
  // back afterwards. The log callback takes its own mutex because server threads call it.
  void Start(Limits limits = {}) {
    server_ = std::make_unique<Server>(limits);
    server_->Log([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_ += line + "\n";
    });
    // A header sent with every answer. The first test checks it on the home page.
    server_->Always("X-Frame-Options", "DENY");
    server_->Add("GET", "/", [](const Request&, Response& r) { r.body = "home"; });
    server_->Add(
        "POST", "/form",
        [](const Request& q, Response& r) {
          r.contentType = "text/plain";
          r.body = "a=" + q.Param("a") + ";b=" + q.Param("b") + ";q=" + q.Param("q");
          for (const http::File& f : q.files)
            r.body += ";" + f.field + ":" + f.filename + ":" + f.content;
        },
        1000);
    server_->Add(
        "POST", "/admitted", [](const Request&, Response& r) { r.body = "in"; }, 1000,
        [](const Request& q) -> std::optional<Response> {
          if (q.address != "127.0.0.9") return std::nullopt;
          Response no;
          no.status = 429;
          return no;
        });
    server_->Add("GET", "/stream", [](const Request&, Response& r) {
      r.body = "head;";
      // The counter is shared through a pointer, so every copy of the callback counts from the
      // same value. The body goes out first, then the callback runs until it returns false, giving
      // "head;part0;part1;part2;".
      auto n = std::make_shared<int>(0);
      r.stream = [n](std::string& out) {
        if (*n == 3) return false;
        out += "part" + std::to_string((*n)++) + ";";
        return true;
      };
    });
    server_->Add("GET", "/throw",
                 [](const Request&, Response&) { throw std::runtime_error("out of order"); });
    // Blocks at the gate, so a test can hold a worker busy for as long as it needs.
    server_->Add("GET", "/wait", [this](const Request&, Response& r) {
      gate_.Wait();
      r.body = "waited";
    });
    std::string error;
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;
    port_ = server_->Port();
  }
  void TearDown() override {
    // The gate is opened before the server is destroyed, so any handler still waiting can return.
    gate_.Open();
    server_.reset();
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

  std::unique_ptr<Server> server_;
  int port_ = 0;
  Gate gate_;
  std::mutex logMutex_;
  std::string log_;
};

TEST_F(ServerTest, RoutesAnswerAndRefuseWhatTheyDoNotKnow) {
  Start();
  const RawAnswer home = Raw(port_, Get("/"));
  EXPECT_EQ(home.status, 200);
  EXPECT_EQ(BodyOf(home), "home");
  EXPECT_NE(home.text.find("X-Frame-Options: DENY"), std::string::npos);
  EXPECT_EQ(Raw(port_, Get("/nowhere")).status, 404);
  // "/" is known only for GET, so a POST to it is answered 405, not 404.
  EXPECT_EQ(Raw(port_, Post("/", "text/plain", "x")).status, 405);
  // HEAD is answered like GET, with the same status but no body.
  const RawAnswer head = Raw(port_, "HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(BodyOf(head), "");
  // A Range header is no business of the server's: the whole page, once.
  const RawAnswer ranged = Raw(port_, Get("/", "Range: bytes=0-0,0-,1-1,0-\r\n"));
  EXPECT_EQ(ranged.status, 200);
  EXPECT_EQ(BodyOf(ranged), "home");
  // A streamed body goes out in chunks.
  EXPECT_EQ(Dechunked(BodyOf(Raw(port_, Get("/stream")))), "head;part0;part1;part2;");
  const RawAnswer thrown = Raw(port_, Get("/throw"));
  EXPECT_EQ(thrown.status, 500);
  // A handler's exception becomes a 500, and is logged as the method, the path and the exception's
  // message.
  EXPECT_NE(Log().find("GET /throw: out of order"), std::string::npos);
}

TEST_F(ServerTest, FormsAreReadAsTheyStreamIn) {
  Start();
  // The query's q is merged with the body's fields, and %20 is decoded. Of the two a values, the
  // first is kept.
  EXPECT_EQ(BodyOf(Raw(port_, Post("/form?q=1", "application/x-www-form-urlencoded",
                                   "a=x%20y&b=2&a=later"))),
            "a=x y;b=2;q=1");
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nfirst\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"log\"; filename=\"my.log\"\r\n"
      "Content-Type: text/plain\r\n\r\nQSO: 1\r\nQSO: 2\r\n--XyZ--\r\n";
  // The file's content ends before the CR LF that comes ahead of the closing boundary. Fields that
  // are absent read as empty.
  EXPECT_EQ(BodyOf(Raw(port_, Post("/form", "multipart/form-data; boundary=XyZ", multipart))),
            "a=first;b=;q=;log:my.log:QSO: 1\r\nQSO: 2");
  // A form that cannot be read is refused whole.
  EXPECT_EQ(Raw(port_, Post("/form", "multipart/form-data; boundary=XyZ",
                            "--XyZ\r\nContent-Disposition: garbage\r\n\r\n" + std::string(40, 'x')))
                .status,
            400);
  // A multipart type without a boundary parameter is refused with 400.
  EXPECT_EQ(Raw(port_, Post("/form", "multipart/form-data", multipart)).status, 400);
}

// Each refusal comes from the headers alone: the client has sent no body
// and is answered at once.
TEST_F(ServerTest, BodiesAreRefusedFromTheirHeadersBeforeTheyAreRead) {
  Start();
  const struct {
    const char* what;
    std::string headers;
    int status;
  } cases[] = {
      {"chunked", "Transfer-Encoding: chunked\r\n", 411},
      {"no length", "", 411},
      {"too long", "Content-Length: 1001\r\n", 413},
      {"half a gigabyte", "Content-Length: 536870912\r\n", 413},
      {"not a number", "Content-Length: 12x\r\n", 400},
      {"gzip", "Content-Length: 10\r\nContent-Encoding: gzip\r\n", 415},
      {"brotli", "Content-Length: 10\r\nContent-Encoding: br\r\n", 415},
  };
  // Each case sends only headers, and never a body. An answer within 3 s shows the server did not
  // wait for a body: 411 without a usable length, 413 above the route limit, 400 for a bad number,
  // and 415 for a compressed coding.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(port_);
    ASSERT_TRUE(connection.Send("POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n" +
                                c.headers + "\r\n"));
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = connection.ReadAll(5);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
  // An identity coding is no coding; a route's own refusal comes before the body too.
  EXPECT_EQ(Raw(port_, Post("/form", "text/plain", "x", "Content-Encoding: identity\r\n")).status,
            200);
  RawConnection refused(port_, "127.0.0.9");
  ASSERT_TRUE(refused.Send(
      "POST /admitted HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 900\r\n\r\n"));
  EXPECT_EQ(refused.ReadAll(5).substr(0, 12), "HTTP/1.1 429");
  EXPECT_EQ(Raw(port_, Post("/admitted", "text/plain", "x"), "127.0.0.8").status, 200);
}

TEST_F(ServerTest, HeadersBeyondTheConnectionsMemoryAreRefused) {
  Start();
  RawConnection flood(port_);
  std::string request = "GET / HTTP/1.1\r\nHost: x\r\n";
  const std::string line = "X-Flood: " + std::string(8000, 'a') + "\r\n";
  bool sentAll = true;
  // Sends up to 2000 lines of about 8 KB each, and stops at the first failed send, which means the
  // server has closed the connection.
  for (int i = 0; i < 2000 && sentAll; ++i) sentAll = flood.Send(i == 0 ? request + line : line);
  const std::string answer = flood.ReadAll(5);
  // Refused (431) or cut off long before the 16 MB were sent.
  EXPECT_TRUE(!sentAll || answer.substr(0, 12) == "HTTP/1.1 431") << answer.substr(0, 80);
  // The flood leaves the server answering other clients.
  EXPECT_EQ(Raw(port_, Get("/")).status, 200);
}

TEST_F(ServerTest, ASlowClientHoldsNoWorkerAndIsCutAtItsDeadline) {
  Limits limits;
  // There is one worker, a 2 s limit for a whole request and a 5 s idle limit, so the request
  // deadline is the one that fires first.
  limits.workers = 1;
  limits.requestSeconds = 2;
  limits.idleSeconds = 5;
  Start(limits);
  // Twenty clients, each a header byte every 300 ms: well inside the idle
  // timeout, never a whole request.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 20; ++i) {
    const std::string from = "127.0.1." + std::to_string(i + 1);
    slow.push_back(std::make_unique<RawConnection>(port_, from.c_str()));
    ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\n"));
  }
  const auto start = std::chrono::steady_clock::now();
  // A whole request is answered within 1 s while the 20 partial ones stay open, so half-read
  // headers do not take the only worker.
  const RawAnswer meanwhile = Raw(port_, Get("/"));
  EXPECT_EQ(meanwhile.status, 200);
  EXPECT_LT(meanwhile.seconds, 1.0);
  bool allCut = false;
  while (!allCut && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    allCut = true;
    // Send is called before the && is evaluated, so every connection keeps getting a byte until
    // the server closes it.
    for (auto& c : slow) allCut = !c->Send("X") && allCut;
  }
  EXPECT_TRUE(allCut) << "the slow clients were not cut at their deadline";
  // No cut may come before the 2 s request deadline.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_NE(Log().find("not received within 2 s"), std::string::npos);
}

TEST_F(ServerTest, AFullQueueAndBodiesBeyondTheBudgetAreAnswered503) {
  Limits limits;
  limits.workers = 1;
  limits.queuedRequests = 1;
  // There is one worker, one queue place and 1500 body bytes that may be held across all
  // connections at once.
  limits.bodyBytesInFlight = 1500;
  Start(limits);
  std::vector<std::thread> clients;
  std::vector<int> statuses(2);
  // The first request holds the worker, the second waits in the queue.
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back(
        [&, i] { statuses[static_cast<std::size_t>(i)] = Raw(port_, Get("/wait")).status; });
    if (i == 0)
      while (gate_.waiting < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Gives the second request time to take the queue place.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RawAnswer third = Raw(port_, Get("/wait"));
  EXPECT_EQ(third.status, 503);
  EXPECT_NE(third.text.find("Retry-After:"), std::string::npos);

  // A body of 1000 bytes in hand (its client still sending) leaves no room for another.
  RawConnection holding(port_);
  // Claims 1000 bytes of the 1500 budget but sends only 2 of them, so the reservation stays held.
  ASSERT_TRUE(holding.Send(
      "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\nab"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Another 900 bytes would bring the total to 1900, over the 1500 budget, so the request is
  // answered 503.
  EXPECT_EQ(Raw(port_, Post("/form", "text/plain", std::string(900, 'x'))).status, 503);
  // Closing the connection gives its 1000 bytes back, and opening the gate lets both waiting
  // requests finish.
  holding.Close();
  gate_.Open();
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
  // Both budgets are given back.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Raw(port_, Post("/form", "text/plain", std::string(900, 'x'))).status, 200);
}

TEST_F(ServerTest, StopAnswersTheRequestsInHand) {
  Start();
  // The request in hand must still get its 200 although Stop is called while it waits.
  std::thread client([&] { EXPECT_EQ(Raw(port_, Get("/wait")).status, 200); });
  while (gate_.waiting < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::thread stopper([&] { server_->Stop(); });
  // Gives Stop time to begin before the gate opens, so the answer is given during the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  gate_.Open();
  stopper.join();
  client.join();
}

// An IPv4 address, or an IPv6 address that maps one, gives the IPv4 text. Any other IPv6 address
// is cut to its /64 prefix in compressed form. Text that does not parse is returned unchanged.
TEST(ClientKeyTest, AnIpv6ClientIsItsSlash64) {
  const struct {
    const char *address, *key;
  } cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::ClientKey(c.address), c.key) << c.address;
}

}  // namespace
}  // namespace kvaro::test
