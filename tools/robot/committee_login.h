// The committee's login: members and password hashes from a file, and the
// sessions of those logged in.
//
// The password file holds one member a line, "NAME:HASH", where HASH is
// "pbkdf2-sha256$ITERATIONS$SALT$KEY" (salt and key in hex), as
// `kvaro-robot --hash-password` prints it; blank lines and lines that begin
// with '#' are skipped. A password is checked by deriving its key again and
// comparing in constant time; an unknown name costs the same time as a
// known one.
//
// A session is a random token (the cookie's value) that lasts kSessionHours
// from the login; each holds its own CSRF token, which every form of the
// committee's pages carries and every POST must give back.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro::robot {

inline constexpr int kPasswordIterations = 200'000;
inline constexpr int kSessionHours = 12;
inline constexpr std::size_t kMaxSessions = 1000;

// "pbkdf2-sha256$ITERATIONS$SALT$KEY" for the password, with a new salt.
std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);

class Committee {
 public:
  // The members of the file; nothing, with `error` ("FILE:LINE: reason"),
  // when it cannot be read or a line is no member.
  static std::optional<Committee> FromFile(const std::string& path, std::string& error);
  static std::optional<Committee> FromText(std::string_view text, const std::string& path,
                                           std::string& error);

  bool Verify(std::string_view name, std::string_view password) const;

 private:
  struct Hash {
    int iterations = 0;
    std::string salt, key;  // bytes
  };
  std::map<std::string, Hash, std::less<>> members_;
};

struct Session {
  std::string member;
  std::string csrf;
  std::chrono::steady_clock::time_point expires;
};

class Sessions {
 public:
  // A new session of the member: its token.
  std::string Start(const std::string& member);
  // The session of the token, if it is one and has not expired.
  std::optional<Session> Find(std::string_view token);
  void End(std::string_view token);

 private:
  std::mutex mutex_;
  std::map<std::string, Session> byHash_;  // by the token's SHA-256
};

}  // namespace kvaro::robot
