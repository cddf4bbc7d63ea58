/*
 * Serves HTTP on libmicrohttpd. The library calls Access for every step of a request. On the first
 * step, Open checks the headers, picks the route and reserves the stated body size in inFlight.
 * Take then feeds the body into a form post processor or into the raw body. Once the request is
 * whole, its connection is suspended and it is queued for the worker threads. Work runs the
 * handler, stores the answer and resumes the connection, so the next Access queues that answer.
 * Completed gives back the reservation and the handed count. Meanwhile Sweep cuts connections
 * whose request exceeds its deadline, using the list that Notify maintains. Start launches the
 * workers and the sweeper before the daemon; Stop winds them down in the reverse order.
 */
#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <mutex>
#include <thread>

#include "base/ascii.h"
#include "tools/http/http.h"

namespace kvaro::http {
namespace {

using Clock = std::chrono::steady_clock;

// A body this large or larger is given back to the system when its request
// ends, so that a burst of uploads leaves no resident heap behind.
constexpr std::size_t kTrimAfterBytes = std::size_t{1} << 20;
// The post processor's buffer size; one form field's chunks are delivered to PostField in pieces
// of about this size.
constexpr std::size_t kPostBufferBytes = 64 * 1024;
// The largest block the library asks ReadStream for at once.
constexpr std::size_t kStreamBlockBytes = 64 * 1024;

// Only ASCII letters change; every other byte is kept.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameWord(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// An IPv4-mapped IPv6 peer, such as a client arriving on a dual-stack socket, is shown as plain
// IPv4, so one client has one address text. An unknown family gives empty text.
std::string AddressText(const sockaddr* addr) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr == nullptr) return {};
  if (addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a6, text, sizeof text);
    }
  }
  return text;
}

// The reason placed in the default error body. A status not listed, such as 500, gives "Refused:
// ." unless an error page replaces it.
const char* StatusReason(int status) {
  switch (status) {
    case 400:
      return "a malformed request";
    case 404:
      return "no such page";
    case 405:
      return "a method the page does not take";
    case 411:
      return "a body without a length";
    case 413:
      return "a body larger than the page takes";
    case 415:
      return "an encoded body";
    case 503:
      return "the server is busy";
    default:
      return "";
  }
}

}  // namespace

std::string Request::Header(std::string_view name) const {
  const std::string lower = Lower(name);
  for (const auto& [key, value] : headers)
    if (key == lower) return value;
  return {};
}

std::string Request::Param(const std::string& name) const {
  if (const auto found = form.find(name); found != form.end()) return found->second;
  if (const auto found = query.find(name); found != query.end()) return found->second;
  return {};
}

// Splits each Cookie header on ';' and trims each pair. The name is compared case-sensitively, and
// the first match across all headers wins. For example, "a=1; b=2" with name "b" gives "2"; a pair
// without '=' is skipped.
std::string Request::Cookie(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key != "cookie") continue;
    std::string_view header = value;
    while (!header.empty()) {
      const std::size_t end = header.find(';');
      std::string_view pair = header.substr(0, end);
      header.remove_prefix(end == std::string_view::npos ? header.size() : end + 1);
      pair = Trim(pair);
      const std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name)
        return std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

// Text that is not IPv6, such as IPv4 or anything unparsable, comes back unchanged. A mapped IPv4
// address becomes its IPv4 text. Otherwise the last eight bytes are zeroed: "2001:db8::1:2:3:4"
// becomes "2001:db8::/64".
std::string ClientKey(const std::string& address) {
  in6_addr a6{};
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return address;
  if (IN6_IS_ADDR_V4MAPPED(&a6)) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
    return text;
  }
  std::memset(&a6.s6_addr[8], 0, 8);
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(AF_INET6, &a6, text, sizeof text);
  return std::string(text) + "/64";
}

struct Route {
  std::string method, path;
  Handler handler;
  // 0 means Limits::bodyBytes.
  std::size_t bodyBytes;
  Admit admit;
};

// A connection, for the deadline of the request it is receiving.
struct Connection {
  int fd = -1;
  Clock::time_point since;  // when its present request began
  bool receiving = true;    // false while its request is answered
  bool cut = false;         // its socket was shut for its deadline
};

// A request from its first byte to its answer.
struct Exchange {
  MHD_Connection* connection = nullptr;
  Request request;
  const Route* route = nullptr;
  // `limit` is the route's largest body, `received` counts the body bytes seen, and `reserved` is
  // the Content-Length charged to inFlight, which Completed gives back.
  std::size_t limit = 0, received = 0, reserved = 0;
  MHD_PostProcessor* post = nullptr;
  // `dropping` is true while the chunks of a repeated form field are being skipped.
  bool malformed = false, dispatched = false, dropping = false;
  // Set either by a refusal or by the worker. Its presence makes the next Access send it.
  std::optional<Response> answer;
  std::string lastField;  // the field the post processor is filling

  ~Exchange() {
    if (post != nullptr) MHD_destroy_post_processor(post);
  }
};

struct Server::Impl {
  explicit Impl(Limits l) : limits(l) {}

  Limits limits;
  std::vector<Route> routes;
  std::vector<std::pair<std::string, std::string>> always;
  std::function<void(int, Response&)> errorPage;
  std::function<void(const std::string&)> log = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  MHD_Daemon* daemon = nullptr;
  int port = 0;

  // The workers and their queue.
  std::mutex jobsMutex;
  std::condition_variable jobsReady;
  std::deque<Exchange*> jobs;
  // Once set, Dispatch refuses new jobs, and workers exit when the queue is empty.
  bool stopping = false;
  std::vector<std::thread> workers;

  // Body bytes held by requests at once.
  std::atomic<std::size_t> inFlight{0};

  // Requests handed to the workers whose answer is not yet sent, for Stop
  // to let them go out.
  std::mutex handedMutex;
  std::condition_variable handedDone;
  // Incremented before a request is queued and decremented in Completed, so it also counts
  // requests that were answered 503 because the queue was full.
  int handed = 0;

  // The connections, for the sweeper that ends a request past its deadline.
  std::mutex connectionsMutex;
  std::list<Connection> connections;
  std::condition_variable sweepWake;
  bool sweepStop = false;
  std::thread sweeper;

  // Server messages of one kind are said once a minute at most.
  std::mutex logMutex;
  std::map<std::string, Clock::time_point> said;

  // Each exact line is muted for a minute after it is said. The map is emptied past 1000 lines to
  // bound its size. The log callback runs outside the lock.
  void Say(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(logMutex);
      const Clock::time_point now = Clock::now();
      const auto found = said.find(line);
      if (found != said.end() && now - found->second < std::chrono::minutes(1)) return;
      if (said.size() > 1000) said.clear();
      said[line] = now;
    }
    log(line);
  }

  Response ErrorResponse(int status) {
    Response r;
    r.status = status;
    r.body = std::string("Refused: ") + StatusReason(status) + ".\n";
    r.contentType = "text/plain; charset=utf-8";
    if (errorPage) errorPage(status, r);
    // Added after the error page runs, so every 503 carries Retry-After whatever the page sets.
    if (status == 503) r.Header("Retry-After", "10");
    return r;
  }

  static ssize_t ReadStream(void* cls, uint64_t, char* buffer, std::size_t max);
  static void FreeStream(void* cls);
  static void FreeBody(void* cls) { delete static_cast<std::string*>(cls); }

  struct Streaming {
    std::string pending;
    std::size_t offset = 0;
    std::function<bool(std::string&)> next;
    bool ended = false;
  };

  // The body is moved into heap memory that the library frees through the callbacks. A streamed
  // body has unknown size, and the stored body is its first bytes. Headers go out in this order:
  // the fixed ones, the content type, then the route's own. MHD_NO tells the library to close the
  // connection.
  MHD_Result Queue(MHD_Connection* connection, Response response) {
    MHD_Response* r = nullptr;
    if (response.stream) {
      auto* s = new Streaming{std::move(response.body), 0, std::move(response.stream), false};
      r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlockBytes, &ReadStream, s,
                                            &FreeStream);
      if (r == nullptr) delete s;
    } else {
      auto* body = new std::string(std::move(response.body));
      r = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(),
                                                                 &FreeBody, body);
      if (r == nullptr) delete body;
    }
    if (r == nullptr) return MHD_NO;
    for (const auto& [name, value] : always)
      MHD_add_response_header(r, name.c_str(), value.c_str());
    if (!response.contentType.empty())
      MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers)
      MHD_add_response_header(r, name.c_str(), value.c_str());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    // Drops only this function's reference; the queued response keeps its own.
    MHD_destroy_response(r);
    return queued;
  }

  // HEAD looks up the GET route, and the first matching route wins. `pathKnown` separates a wrong
  // method (405) from an unknown path (404).
  const Route* Find(const std::string& method, const std::string& path, bool& pathKnown) const {
    pathKnown = false;
    const std::string& as = method == "HEAD" ? std::string("GET") : method;
    for (const Route& route : routes) {
      if (route.path != path) continue;
      pathKnown = true;
      if (route.method == as) return &route;
    }
    return nullptr;
  }

  // The first call for a request, its headers read: a refusal, or nothing.
  std::optional<Response> Open(Exchange& ex, MHD_Connection* connection, const char* url,
                               const char* method) {
    Request& req = ex.request;
    req.method = method;
    req.path = url;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info != nullptr) req.address = AddressText(info->client_addr);
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          static_cast<Request*>(cls)->headers.emplace_back(Lower(key), value ? value : "");
          return MHD_YES;
        },
        &req);
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          static_cast<Request*>(cls)->query.emplace(key, value ? value : "");
          return MHD_YES;
        },
        &req);
    bool pathKnown = false;
    ex.route = Find(req.method, req.path, pathKnown);
    if (ex.route == nullptr) return ErrorResponse(pathKnown ? 405 : 404);
    ex.limit = ex.route->bodyBytes != 0 ? ex.route->bodyBytes : limits.bodyBytes;

    // A body is taken only as plain bytes of a stated length.
    const std::string length = req.Header("content-length");
    const std::string coding(Trim(req.Header("content-encoding")));
    // The checks run in order, and each refuses before the body is read: transfer coding, content
    // coding, a malformed length, a POST or PUT without a length, then a length over the route's
    // limit. A length such as " 5" or "+5" is malformed.
    if (!req.Header("transfer-encoding").empty()) return ErrorResponse(411);
    if (!coding.empty() && !SameWord(coding, "identity")) return ErrorResponse(415);
    std::size_t bytes = 0;
    if (!length.empty()) {
      const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), bytes);
      if (ec != std::errc() || end != length.data() + length.size()) return ErrorResponse(400);
    } else if (req.method == "POST" || req.method == "PUT") {
      return ErrorResponse(411);
    }
    if (bytes > ex.limit) return ErrorResponse(413);
    // The admission sees headers, address and query only. It runs before the reservation, so a
    // refusal here holds no body bytes.
    if (ex.route->admit)
      if (std::optional<Response> refusal = ex.route->admit(req)) return refusal;
    if (bytes > 0) {
      std::size_t held = inFlight.load();
      // A compare-and-swap loop, so that concurrent requests never together exceed the bound. For
      // example, with 255 MiB held, a 2 MiB body against a 256 MiB bound is answered 503. A failed
      // exchange reloads `held` and checks again.
      do {
        if (held + bytes > limits.bodyBytesInFlight) {
          Say("http: the bodies in hand reached " + std::to_string(held) +
              " bytes; a request was answered 503");
          return ErrorResponse(503);
        }
      } while (!inFlight.compare_exchange_weak(held, held + bytes));
      // Set before the post processor is created, so a 400 from that step is still given back by
      // Completed.
      ex.reserved = bytes;
      const std::string type = Lower(req.Header("content-type"));
      if (type.starts_with("multipart/form-data") ||
          type.starts_with("application/x-www-form-urlencoded")) {
        ex.post = MHD_create_post_processor(connection, kPostBufferBytes, &PostField, &ex);
        if (ex.post == nullptr) return ErrorResponse(400);
      }
    }
    return std::nullopt;
  }

  static MHD_Result PostField(void* cls, MHD_ValueKind, const char* key, const char* filename,
                              const char*, const char*, const char* data, uint64_t off,
                              std::size_t size) {
    auto& ex = *static_cast<Exchange*>(cls);
    Request& req = ex.request;
    const std::string name = key ? key : "";
    if (filename != nullptr) {
      // A new file starts at offset 0, or when the field name changes. Later chunks of the same
      // upload are appended to the last file.
      if (off == 0 || req.files.empty() || ex.lastField != name)
        req.files.push_back({name, filename, {}});
      req.files.back().content.append(data, size);
    } else {
      auto [it, fresh] = req.form.emplace(name, std::string());
      // The first value of a name is kept; later ones are read and dropped.
      if (fresh || (off > 0 && ex.lastField == name && !ex.dropping)) {
        it->second.append(data, size);
        ex.dropping = false;
      } else if (off == 0) {
        ex.dropping = true;
      }
    }
    ex.lastField = name;
    return MHD_YES;
  }

  // The body's next bytes.
  void Take(Exchange& ex, const char* data, std::size_t size) {
    ex.received += size;
    // More bytes than the stated length mark the request malformed, and nothing more is stored.
    if (ex.received > ex.reserved) {
      ex.malformed = true;
      return;
    }
    if (ex.post != nullptr) {
      if (MHD_post_process(ex.post, data, size) != MHD_YES) ex.malformed = true;
    } else {
      ex.request.body.append(data, size);
    }
  }

  // Clears `receiving` while a handler works, so the sweeper leaves that connection alone. `since`
  // is restarted, so after Completed the next request on a kept-alive connection gets a fresh
  // deadline.
  void Mark(MHD_Connection* connection, bool receiving) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (info == nullptr || info->socket_context == nullptr) return;
    std::lock_guard<std::mutex> lock(connectionsMutex);
    auto* c = static_cast<Connection*>(info->socket_context);
    c->receiving = receiving;
    c->since = Clock::now();
  }

  bool Dispatch(Exchange* ex) {
    std::lock_guard<std::mutex> lock(jobsMutex);
    // False when stopping or when `queuedRequests` are already waiting; the caller then answers
    // 503.
    if (stopping || jobs.size() >= limits.queuedRequests) return false;
    jobs.push_back(ex);
    jobsReady.notify_one();
    return true;
  }

  void Work() {
    for (;;) {
      Exchange* ex = nullptr;
      {
        std::unique_lock<std::mutex> lock(jobsMutex);
        jobsReady.wait(lock, [this] { return !jobs.empty() || stopping; });
        // The loop exits only when the queue is empty, so every request queued before Stop is
        // still answered.
        if (jobs.empty()) return;
        ex = jobs.front();
        jobs.pop_front();
      }
      Response response;
      try {
        ex->route->handler(ex->request, response);
      } catch (const std::exception& e) {
        log("http: " + ex->request.method + " " + ex->request.path + ": " + e.what());
        response = ErrorResponse(500);
      } catch (...) {
        log("http: " + ex->request.method + " " + ex->request.path + ": an unknown failure");
        response = ErrorResponse(500);
      }
      // Measured before the body and files are released. The answer's body counts too, so that a
      // large download also triggers the trim.
      const bool large = ex->reserved >= kTrimAfterBytes || response.body.size() >= kTrimAfterBytes;
      // The request's parts are not needed any more.
      ex->request.files.clear();
      ex->request.files.shrink_to_fit();
      std::string().swap(ex->request.body);
      ex->answer = std::move(response);
      // After this the socket thread may already be using the exchange, so the worker touches
      // nothing of it afterwards.
      MHD_resume_connection(ex->connection);
      if (large) malloc_trim(0);
    }
  }

  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* data, std::size_t* size,
                           void** context) {
    try {
      return static_cast<Impl*>(cls)->Step(connection, url, method, data, size, context);
    } catch (const std::exception& e) {
      static_cast<Impl*>(cls)->Say(std::string("http: a request failed: ") + e.what());
      // Returning MHD_NO makes the library close the connection.
      return MHD_NO;  // the connection is closed
    }
  }

  MHD_Result Step(MHD_Connection* connection, const char* url, const char* method, const char* data,
                  std::size_t* size, void** context) {
    Impl& self = *this;
    auto* ex = static_cast<Exchange*>(*context);
    if (ex == nullptr) {
      ex = new Exchange;
      ex->connection = connection;
      *context = ex;
      // A refusal is queued at once, on the first call, so its body is never read.
      if (std::optional<Response> refusal = self.Open(*ex, connection, url, method)) {
        ex->answer = std::move(refusal);
        return self.Queue(connection, std::move(*ex->answer));
      }
      return MHD_YES;
    }
    if (*size > 0) {
      // Once malformed, further chunks are counted as consumed and discarded. Setting *size to 0
      // tells the library they were taken.
      if (!ex->malformed) self.Take(*ex, data, *size);
      *size = 0;
      return MHD_YES;
    }
    // The worker's answer, reached on the call that follows MHD_resume_connection.
    if (ex->answer) return self.Queue(connection, std::move(*ex->answer));
    if (ex->dispatched) return MHD_YES;
    if (ex->post != nullptr) {
      // Destroying the post processor flushes its last buffered field; a failure there makes the
      // body malformed.
      if (MHD_destroy_post_processor(ex->post) != MHD_YES) ex->malformed = true;
      ex->post = nullptr;
    }
    if (ex->malformed) return self.Queue(connection, self.ErrorResponse(400));
    ex->dispatched = true;
    {
      std::lock_guard<std::mutex> lock(self.handedMutex);
      // Counted before the request is handed over, so Stop's wait can never miss a request a
      // worker is holding.
      ++self.handed;
    }
    self.Mark(connection, false);
    // Suspended before Dispatch, so a worker's resume cannot come before the suspend.
    MHD_suspend_connection(connection);
    if (!self.Dispatch(ex)) {
      self.Say("http: the queue of requests is full; a request was answered 503");
      ex->answer = self.ErrorResponse(503);
      // The 503 is sent through the same path as a worker's answer: the resume leads to another
      // Access call, which queues it.
      MHD_resume_connection(connection);
    }
    return MHD_YES;
  }

  static void Completed(void* cls, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode) {
    Impl& self = *static_cast<Impl*>(cls);
    auto* ex = static_cast<Exchange*>(*context);
    *context = nullptr;
    if (ex == nullptr) return;
    // Runs for every exchange, refused, answered or abandoned, so its reservation always returns
    // to inFlight.
    self.inFlight -= ex->reserved;
    if (ex->dispatched) {
      std::lock_guard<std::mutex> lock(self.handedMutex);
      if (--self.handed == 0) self.handedDone.notify_all();
    }
    delete ex;
    // Marks the connection as receiving again, with `since` restarted for the next request.
    self.Mark(connection, true);
  }

  static void Notify(void* cls, MHD_Connection* connection, void** socketContext,
                     MHD_ConnectionNotificationCode code) {
    Impl& self = *static_cast<Impl*>(cls);
    std::lock_guard<std::mutex> lock(self.connectionsMutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      // A connection whose descriptor cannot be read is stored with -1, and the sweeper never cuts
      // it.
      self.connections.push_back({info ? info->connect_fd : -1, Clock::now(), true, false});
      *socketContext = &self.connections.back();
    } else if (*socketContext != nullptr) {
      // The socket is closed after this returns: no cut can reach a reused
      // descriptor, since cuts are made under the same lock.
      auto* c = static_cast<Connection*>(*socketContext);
      // Removes exactly this element by address, under the same lock the sweeper holds while
      // cutting.
      self.connections.remove_if([c](const Connection& x) { return &x == c; });
      *socketContext = nullptr;
    }
  }

  // Ends the requests that are still being received past their deadline.
  void Sweep() {
    std::unique_lock<std::mutex> lock(connectionsMutex);
    while (!sweepStop) {
      // Wakes every half second, or at once when Stop signals. The lock is held during each scan,
      // so connections cannot be removed in the middle of one.
      sweepWake.wait_for(lock, std::chrono::milliseconds(500));
      const Clock::time_point now = Clock::now();
      std::size_t cuts = 0;
      for (Connection& c : connections) {
        // With requestSeconds 60, a connection receiving for 61 s is cut. The socket is shut down,
        // not closed, so the library still owns the descriptor and sees its failure. `cut` stops a
        // second shutdown.
        if (c.receiving && !c.cut && c.fd >= 0 &&
            now - c.since > std::chrono::seconds(limits.requestSeconds)) {
          ::shutdown(c.fd, SHUT_RDWR);
          c.cut = true;
          ++cuts;
        }
      }
      if (cuts > 0) {
        // The lock is released while logging, so a slow log does not hold up Notify and Mark.
        lock.unlock();
        Say("http: requests not received within " + std::to_string(limits.requestSeconds) +
            " s were ended");
        lock.lock();
      }
    }
  }

  static void Logger(void* cls, const char* format, va_list ap) {
    char text[512];
    // A message longer than 511 bytes is cut short. Trailing line ends are removed, and the line
    // goes through Say, so repeats are muted.
    std::vsnprintf(text, sizeof text, format, ap);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    static_cast<Impl*>(cls)->Say("http: " + line);
  }
};

ssize_t Server::Impl::ReadStream(void* cls, uint64_t, char* buffer, std::size_t max) {
  auto& s = *static_cast<Streaming*>(cls);
  try {
    // Loops while the current part is used up. A part that comes back empty asks for the next one.
    // Once next returns false, the bytes it appended are still sent, and the following call ends
    // the stream.
    while (s.offset == s.pending.size()) {
      s.pending.clear();
      s.offset = 0;
      if (s.ended || !s.next(s.pending)) {
        s.ended = true;
        if (s.pending.empty()) return MHD_CONTENT_READER_END_OF_STREAM;
      }
    }
  } catch (...) {
    // Any exception from the stream ends the response with an error, so the client sees a cut-off
    // body.
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
  const std::size_t n = std::min(max, s.pending.size() - s.offset);
  std::memcpy(buffer, s.pending.data() + s.offset, n);
  s.offset += n;
  return static_cast<ssize_t>(n);
}

void Server::Impl::FreeStream(void* cls) { delete static_cast<Streaming*>(cls); }

Server::Server(Limits limits) : impl_(std::make_unique<Impl>(limits)) {}

Server::~Server() { Stop(); }

// The socket threads read `routes` with no lock, so Add belongs before Start.
void Server::Add(std::string method, std::string path, Handler handler, std::size_t bodyBytes,
                 Admit admit) {
  impl_->routes.push_back(
      {std::move(method), std::move(path), std::move(handler), bodyBytes, std::move(admit)});
}

void Server::Always(std::string name, std::string value) {
  impl_->always.emplace_back(std::move(name), std::move(value));
}

void Server::ErrorPages(std::function<void(int status, Response&)> page) {
  impl_->errorPage = std::move(page);
}

void Server::Log(std::function<void(const std::string&)> log) { impl_->log = std::move(log); }

bool Server::Start(const std::string& host, int port, std::string& error) {
  Impl& s = *impl_;
  sockaddr_storage address{};
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  // Empty host or "*" listens on every IPv6 and IPv4 address through one dual-stack socket. Text
  // containing ':' is taken as IPv6, and anything else as IPv4.
  if (host.empty() || host == "*") {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
    a6->sin6_family = AF_INET6;
    a6->sin6_addr = in6addr_any;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    flags |= MHD_USE_DUAL_STACK;
  } else if (host.find(':') != std::string::npos) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) != 1) {
      error = "cannot listen on " + host + ": not an IPv6 address";
      return false;
    }
    flags |= MHD_USE_IPv6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) != 1) {
      error = "cannot listen on " + host + ": not an IPv4 address (or [IPv6] or *)";
      return false;
    }
  }
  // The workers and the sweeper run before the daemon starts, so the first request already finds
  // them. If the daemon fails to start, Stop joins them.
  for (int i = 0; i < s.limits.workers; ++i) s.workers.emplace_back([&s] { s.Work(); });
  s.sweeper = std::thread([&s] { s.Sweep(); });
  s.daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(port), nullptr, nullptr, &Impl::Access, &s,
      MHD_OPTION_EXTERNAL_LOGGER, &Impl::Logger, &s, MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
      static_cast<unsigned>(s.limits.ioThreads), MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(s.limits.connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(s.limits.connectionsPerAddress), MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(s.limits.idleSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      static_cast<std::size_t>(s.limits.connectionMemory), MHD_OPTION_LISTEN_BACKLOG_SIZE,
      static_cast<unsigned>(s.limits.listenBacklog), MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed,
      &s, MHD_OPTION_NOTIFY_CONNECTION, &Impl::Notify, &s, MHD_OPTION_END);
  if (s.daemon == nullptr) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    Stop();
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  // With port 0, the port the system chose is read back.
  s.port = info != nullptr ? info->port : port;
  return true;
}

int Server::Port() const { return impl_->port; }

// Shuts down in order: stop accepting, let the workers drain the queue, wait up to 5 s for the
// answers in hand, stop the daemon, close the listening socket, then end the sweeper. A second
// Stop finds no daemon, no workers and an unjoinable sweeper.
void Server::Stop() {
  Impl& s = *impl_;
  // The listening socket, no longer watched, is closed after the daemon.
  const MHD_socket listening =
      s.daemon != nullptr ? MHD_quiesce_daemon(s.daemon) : MHD_INVALID_SOCKET;
  // The requests in the queue are answered (each resumes its connection),
  // for a suspended connection must not meet the daemon's end.
  {
    std::lock_guard<std::mutex> lock(s.jobsMutex);
    // From here on, Dispatch refuses, so any request that completes during shutdown is answered
    // 503.
    s.stopping = true;
  }
  s.jobsReady.notify_all();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  // Their answers go out before the daemon ends, as long as the clients
  // take them within a few seconds.
  {
    std::unique_lock<std::mutex> lock(s.handedMutex);
    s.handedDone.wait_for(lock, std::chrono::seconds(5), [&s] { return s.handed == 0; });
  }
  if (s.daemon != nullptr) {
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
  }
  if (listening != MHD_INVALID_SOCKET) ::close(listening);
  {
    std::lock_guard<std::mutex> lock(s.connectionsMutex);
    s.sweepStop = true;
  }
  s.sweepWake.notify_all();
  if (s.sweeper.joinable()) s.sweeper.join();
}

}  // namespace kvaro::http
