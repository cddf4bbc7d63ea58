// The robot's secrets and hashes: random tokens (receipt codes, session and
// CSRF tokens, salts), SHA-256 in hex, and a comparison that takes the same
// time wherever two secrets differ.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro::robot {

// Bytes in lower-case hex, and back (nothing for a text that is not hex).
std::string HexText(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);
// `n` random bytes from the system's generator.
std::string RandomBytes(std::size_t n);
// `n` random bytes in hex.
inline std::string RandomHex(std::size_t n) { return HexText(RandomBytes(n)); }
// The SHA-256 of the bytes in lower-case hex.
std::string Sha256Hex(std::string_view bytes);
// Whether two secrets are equal, in time that does not depend on where they
// differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace kvaro::robot
