// UTF-8 as the tools read it from files of any origin.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvaro {

// The length of the well-formed UTF-8 sequence of two to four bytes at the
// start of `s`: no overlong form, no surrogate, nothing above U+10FFFF; 0
// when there is none.
inline std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned int low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// A code point as UTF-8, appended to `out`.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A text saved as UTF-16 (Windows editors' "Unicode"), as UTF-8: one that
// begins with UTF-16's byte order mark, either way round, or whose first
// two characters are ASCII in UTF-16 little-endian without one. A lone
// surrogate or an odd last byte becomes U+FFFD. Nothing for any other text.
inline std::optional<std::string> Utf16AsUtf8(std::string_view s) {
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  bool little = true;
  std::size_t start = 0;
  if (s.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    start = 2;
  } else if (s.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    little = false;
    start = 2;
  } else if (!(s.size() >= 4 && byte(0) >= 0x20 && byte(0) < 0x7F && byte(1) == 0 &&
               byte(2) >= 0x20 && byte(2) < 0x7F && byte(3) == 0)) {
    return std::nullopt;
  }
  const auto unit = [&](std::size_t i) -> char32_t {
    return little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
  };
  std::string out;
  out.reserve(s.size() / 2 + s.size() / 8);
  std::size_t i = start;
  for (; i + 1 < s.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < s.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  if (i < s.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace kvaro
