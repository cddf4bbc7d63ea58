/*
 * Implements the two text filters the header declares. Printable escapes byte by byte, and
 * HtmlEscaped replaces only & < > " and passes every other byte through.
 */
#include "tools/score/ascii.h"

#include <cstdio>

namespace kvaro::score {

std::string Printable(std::string_view data) {
  std::string out;
  for (unsigned char c : data) {
    // Doubling the backslash keeps a literal "\x0A" in the data distinct from an escaped byte.
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace kvaro::score
