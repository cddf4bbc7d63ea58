#include "tools/readers/text.h"

#include <cstdio>

#include "base/utf8.h"
#include "tools/readers/limits.h"

namespace kvaro::readers {

namespace {

// The data with every byte that `kept` does not keep written as "\xNN",
// and, when `backslash`, the backslash doubled so that the escapes read
// back. `kept(rest)` is how many bytes at the start of `rest` stand as they
// are; 0 escapes its first byte.
template <typename Kept>
std::string Escape(std::string_view data, bool backslash, Kept kept) {
  std::string out;
  out.reserve(data.size());
  while (!data.empty()) {
    const auto c = static_cast<unsigned char>(data.front());
    std::size_t n = 1;
    if (backslash && c == '\\') {
      out += "\\\\";
    } else if ((n = kept(data)) > 0) {
      out.append(data.substr(0, n));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      n = 1;
    }
    data.remove_prefix(n);
  }
  return out;
}

unsigned char First(std::string_view s) { return static_cast<unsigned char>(s.front()); }

// The length of the well-formed UTF-8 sequence of two or more bytes at the
// start of `s` that encodes no C1 control; 0 when there is none.
std::size_t Utf8Length(std::string_view s) {
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xC2 &&
      static_cast<unsigned char>(s[1]) < 0xA0)
    return 0;  // U+0080 to U+009F are the C1 controls
  return Utf8SequenceLength(s);
}

}  // namespace

std::string Printable(std::string_view data) {
  return Escape(data, true, [](std::string_view rest) -> std::size_t {
    return First(rest) >= 32 && First(rest) <= 126;
  });
}

std::string ControlsEscaped(std::string_view data) {
  return Escape(data, false, [](std::string_view rest) -> std::size_t {
    return First(rest) >= 32 && First(rest) != 127;
  });
}

std::string TerminalText(std::string_view text) {
  return Escape(text, false, [](std::string_view rest) -> std::size_t {
    const unsigned char c = First(rest);
    if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n') return 1;
    return c >= 0x80 ? Utf8Length(rest) : 0;
  });
}

std::string Quoted(std::string_view data) {
  if (data.size() <= kMaxQuotedBytes) return std::string(data);
  return std::string(data.substr(0, kMaxQuotedBytes)) + "...";
}

}  // namespace kvaro::readers
