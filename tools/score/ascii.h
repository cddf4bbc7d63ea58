// Letter case of ADIF names, callsigns and band names: plain ASCII, whatever
// the locale says; and data made fit for a terminal.
#pragma once

#include <string>
#include <string_view>

namespace kvaro::score {

inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Whether every character is an ASCII digit; false for an empty text.
inline bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A serial number: digits only, few enough to compare as a number.
inline bool IsSerialNumber(std::string_view s) { return s.size() < 10 && AllDigits(s); }

// The bytes as one line of plain ASCII: every byte outside printable ASCII,
// and the backslash, written as an escape ("\x0A", "\\"), so that no
// data reaches a terminal raw.
std::string Printable(std::string_view data);

// The text as HTML element content or attribute value: & < > " escaped.
std::string HtmlEscaped(std::string_view text);

}  // namespace kvaro::score
