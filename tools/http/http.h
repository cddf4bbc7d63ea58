// An HTTP server for the open Internet, on libmicrohttpd: event-driven (a
// client that sends slowly holds no thread), with every bound a hostile
// client could push stated in Limits, and nothing decoded that the
// application did not ask for (no compressed bodies, no ranges).
//
// A request reaches its handler only when its route exists, its headers fit
// the connection's memory, and a body comes with a Content-Length within the route's
// limit and no Content-Encoding or Transfer-Encoding; a form (URL-encoded or
// multipart) is read as it streams in, each part once, into the request.
// Handlers run on a pool of worker threads, never on the threads that read
// and write the sockets; a request is handed to a worker only once it is
// whole, so a client that sends slowly holds a connection, never a worker,
// and no connection longer than `requestSeconds` for one request. A
// streamed answer's parts are made on the socket's thread, so each part
// should be quick to make (one stored file, not a computation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvaro::http {

struct Limits {
  int ioThreads = 2;                    // threads that read and write the sockets
  int workers = 8;                      // threads that run the handlers
  std::size_t queuedRequests = 256;     // requests waiting for a worker; beyond: 503
  unsigned connections = 1024;          // connections at once
  unsigned connectionsPerAddress = 32;  // of one client address
  unsigned idleSeconds = 10;            // a connection silent this long is closed
  unsigned requestSeconds = 60;         // a request not received whole within this is ended
  // A connection's own memory: the request line, the headers and the
  // buffers of the socket all fit in it (a request whose headers do not is
  // answered 431 or 414).
  std::size_t connectionMemory = 32 * 1024;
  std::size_t bodyBytes = 64 * 1024;  // a body, where the route sets no limit of its own
  // The bodies of all requests in hand at once, counted from their
  // Content-Length when their headers arrive; beyond it a request is
  // answered 503 before its body is read.
  std::size_t bodyBytesInFlight = std::size_t{256} << 20;
  int listenBacklog = 1024;
};

// An uploaded file of a multipart form.
struct File {
  std::string field, filename, content;
};

struct Request {
  std::string method, path;
  std::string address;  // the peer's address, as text ("127.0.0.1", "::1")
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::map<std::string, std::string> query, form;            // the first value of each name
  std::vector<File> files;
  std::string body;  // a body that is no form (within the route's limit)

  // The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
  // The form's value, else the query's, else empty.
  std::string Param(const std::string& name) const;
  // The value of a cookie of the Cookie headers, or empty.
  std::string Cookie(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // A body made as it is sent: next(out) appends the next part to `out` and
  // returns true, or false at the end; the body then is `body`'s bytes
  // followed by the parts. Nothing is held beyond one part.
  std::function<bool(std::string& out)> stream;

  void Header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  void Redirect(std::string to, int code = 303) {
    status = code;
    Header("Location", std::move(to));
  }
};

using Handler = std::function<void(const Request&, Response&)>;
// Before a body is read (the request has its headers, address and query):
// a refusal, or nothing to go on. It runs on a socket's thread: quick.
using Admit = std::function<std::optional<Response>(const Request&)>;

class Server {
 public:
  explicit Server(Limits limits);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // A page: the method (GET also answers HEAD), the path, the handler, the
  // largest body it takes (0: Limits::bodyBytes) and its admission.
  void Add(std::string method, std::string path, Handler handler, std::size_t bodyBytes = 0,
           Admit admit = {});
  // Headers on every answer (security policies).
  void Always(std::string name, std::string value);
  // The page of an answer the server makes itself (404, 405, 411, 413,
  // 415, 431, 500, 503): the body and type for a status.
  void ErrorPages(std::function<void(int status, Response&)> page);

  // Where the server's own messages go (a line each; the same message at
  // most once a minute). Standard error unless set.
  void Log(std::function<void(const std::string&)> log);

  // Listens on host:port (port 0: a free one; host an IPv4 or IPv6 address,
  // empty or "*" for every address); false with `error` when it cannot.
  bool Start(const std::string& host, int port, std::string& error);
  int Port() const;
  // Stops accepting, ends the connections and waits for the workers.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The key of a client for its limits: an IPv4 address as it is, an IPv6
// address as its /64 (one subscriber's network), both as text.
std::string ClientKey(const std::string& address);

}  // namespace kvaro::http
