// HTTP as a hostile client writes it: bytes on a socket, exactly as given,
// from any loopback address, with the answer read until the server closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kvaro::test {

// A connection to 127.0.0.1:port from `from` (any 127.x.y.z address).
class RawConnection {
 public:
  explicit RawConnection(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) Close();
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Open() const { return fd_ >= 0; }
  // False when the server has closed the connection.
  bool Send(const std::string& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
  }
  // What the server sends until it closes, or `seconds` pass.
  std::string ReadAll(int seconds = 10) {
    std::string text;
    if (fd_ < 0) return text;
    timeval timeout{seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct RawAnswer {
  int status = 0;  // 0: no answer
  std::string text;
  double seconds = 0;
};

// One request on a new connection, the answer read until the server closes.
inline RawAnswer Raw(int port, const std::string& request, const char* from = "127.0.0.1") {
  const auto start = std::chrono::steady_clock::now();
  RawConnection c(port, from);
  RawAnswer answer;
  c.Send(request);
  answer.text = c.ReadAll();
  answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (answer.text.rfind("HTTP/1.", 0) == 0 && answer.text.size() >= 12)
    answer.status = std::stoi(answer.text.substr(9, 3));
  return answer;
}

}  // namespace kvaro::test
