/*
 * Hashes and checks committee passwords with OpenSSL's PBKDF2-HMAC-SHA-256, and keeps login
 * sessions in memory. HashPassword writes the same "pbkdf2-sha256$ITERATIONS$SALT$KEY" form that
 * FromText parses. Verify derives a key again from the stored salt, iteration count and key
 * length, then compares the two with SameSecret. Sessions maps the SHA-256 hex of each token to
 * its member, CSRF token and expiry, so the map never holds a raw token; one mutex guards the map.
 */
#include "tools/robot/committee_login.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "base/ascii.h"
#include "tools/readers/file_text.h"
#include "tools/robot/secrets.h"

namespace kvaro::robot {
namespace {

constexpr std::size_t kSaltBytes = 16, kKeyBytes = 32;

// Throws when OpenSSL's call does not return 1. The sizes and the length are passed as int, as the
// OpenSSL call takes them.
std::string Derive(std::string_view password, std::string_view salt, int iterations,
                   std::size_t length) {
  std::string key(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(key.data())) != 1)
    throw std::runtime_error("PBKDF2 is not available");
  return key;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
  // A new random salt for each hash, so one password hashed twice gives different texts.
  const std::string salt = RandomBytes(kSaltBytes);
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + HexText(salt) + "$" +
         HexText(Derive(password, salt, iterations, kKeyBytes));
}

std::optional<Committee> Committee::FromFile(const std::string& path, std::string& error) {
  std::string why;
  const std::optional<std::string> text = readers::ReadFileText(path, &why, 1 << 20);
  if (!text) {
    error = path + ": " + why;
    return std::nullopt;
  }
  return FromText(*text, path, error);
}

std::optional<Committee> Committee::FromText(std::string_view text, const std::string& path,
                                             std::string& error) {
  Committee c;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    // The last line may lack '\n'; it is then taken whole and the text empties.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = Trim(line);
    // Skipped lines still count in number, so an error names the line as it stands in the file.
    if (line.empty() || line.front() == '#') continue;
    const auto bad = [&](const char* why) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    const std::size_t colon = line.find(':');
    // A colon at position 0 means an empty name.
    if (colon == 0 || colon == std::string_view::npos)
      return bad("not NAME:HASH (make HASH with kvaro-robot --hash-password)");
    // The name ends at the first colon, so a name cannot hold ':'.
    const std::string_view name = line.substr(0, colon), hash = line.substr(colon + 1);
    constexpr std::string_view kScheme = "pbkdf2-sha256$";
    if (!hash.starts_with(kScheme)) return bad("the hash is not pbkdf2-sha256$...");
    std::string_view rest = hash.substr(kScheme.size());
    const std::size_t d1 = rest.find('$');
    // For "200000$a1b2...$c3d4...", d1 is 6 and d2 is the '$' after the salt; if either '$' is
    // missing, d2 is npos.
    const std::size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos)
      return bad("the hash is not pbkdf2-sha256$ITERATIONS$SALT$KEY");
    Hash h;
    // p must stop exactly at d1, so "200k" or an empty count is refused.
    const auto [p, ec] = std::from_chars(rest.data(), rest.data() + d1, h.iterations);
    const std::optional<std::string> salt = FromHex(rest.substr(d1 + 1, d2 - d1 - 1));
    const std::optional<std::string> key = FromHex(rest.substr(d2 + 1));
    // Accepted ranges: 1,000 to 10,000,000 iterations, a salt of at least 8 bytes, and a key of 16
    // to 64 bytes.
    if (ec != std::errc() || p != rest.data() + d1 || h.iterations < 1000 ||
        h.iterations > 10'000'000 || !salt || salt->size() < 8 || !key || key->size() < 16 ||
        key->size() > 64)
      return bad("the hash's iterations, salt or key cannot be read");
    h.salt = *salt;
    h.key = *key;
    if (!c.members_.emplace(std::string(name), std::move(h)).second)
      return bad("the member is named twice");
  }
  // An empty committee is refused, which Verify relies on when it uses members_.begin().
  if (c.members_.empty()) {
    error = path + ": names no member";
    return std::nullopt;
  }
  return c;
}

bool Committee::Verify(std::string_view name, std::string_view password) const {
  const auto found = members_.find(name);
  // An unknown name is checked against the first member's hash, so that it
  // takes as long as a known one; and it fails.
  const Hash& h = found != members_.end() ? found->second : members_.begin()->second;
  const std::string key = Derive(password, h.salt, h.iterations, h.key.size());
  // The key is derived and compared before the found test, so an unknown name still pays the full
  // cost and then fails.
  return SameSecret(key, h.key) && found != members_.end();
}

std::string Sessions::Start(const std::string& member) {
  const std::string token = RandomHex(32);
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  // Expired sessions are purged first. If the map is still at kMaxSessions, the session that
  // expires soonest is evicted to make room.
  std::erase_if(byHash_, [now](const auto& entry) { return entry.second.expires <= now; });
  if (byHash_.size() >= kMaxSessions) {
    byHash_.erase(std::min_element(
        byHash_.begin(), byHash_.end(),
        [](const auto& a, const auto& b) { return a.second.expires < b.second.expires; }));
  }
  // Each session gets its own fresh CSRF token; the token's hash, not the token, is the key.
  byHash_[Sha256Hex(token)] =
      Session{member, RandomHex(32), now + std::chrono::hours(kSessionHours)};
  return token;
}

std::optional<Session> Sessions::Find(std::string_view token) {
  // An empty token is refused before hashing.
  if (token.empty()) return std::nullopt;
  const std::string key = Sha256Hex(token);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = byHash_.find(key);
  if (found == byHash_.end()) return std::nullopt;
  // An expired session found here is erased on the spot.
  if (found->second.expires <= std::chrono::steady_clock::now()) {
    byHash_.erase(found);
    return std::nullopt;
  }
  return found->second;
}

void Sessions::End(std::string_view token) {
  // Hashed outside the lock; ending an unknown token does nothing.
  const std::string key = Sha256Hex(token);
  std::lock_guard<std::mutex> lock(mutex_);
  byHash_.erase(key);
}

}  // namespace kvaro::robot
