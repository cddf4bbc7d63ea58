/*
 * Makes text safe for HTML and for JSON placed in a script. AsUtf8 is the common first step: it
 * turns any bytes into well-formed UTF-8 before JSON encoding.
 */
#include "tools/pages/html.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace kvaro::pages {

// Single quotes pass unchanged, so attribute values must be quoted with double quotes.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AsUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A length of 0 marks a byte that starts no well-formed sequence at i. ASCII bytes skip the
    // call.
    const std::size_t length = c < 0x80 ? 1 : Utf8SequenceLength(text.substr(i));
    if (length > 0) {
      out.append(text, i, length);
      i += length;
    } else {  // Latin-1: two bytes of UTF-8
      // Example: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

std::string JsonString(std::string_view s) {
  // Most texts of a page (calls, bands, times) are printable ASCII that JSON
  // takes as it is.
  if (std::all_of(s.begin(), s.end(), [](char c) {
        // '<' is kept off the fast path so that "</script>" can never pass through unescaped.
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<';
      }))
    return "\"" + std::string(s) + "\"";
  const std::string json = nlohmann::json(AsUtf8(s)).dump();
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == '<') {
      out += "\\u003c";
    } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += json[i];
    }
  }
  return out;
}

}  // namespace kvaro::pages
