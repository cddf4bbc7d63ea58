// Plain ASCII, whatever the locale says: the letter case of callsigns, band
// names and tags, digits, and the one definition of a blank that every
// reader trims with.
#pragma once

#include <string>
#include <string_view>

namespace kvaro {

inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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

// A blank: space, tab, line feed, vertical tab, form feed or carriage return
// (what the "C" locale calls white space).
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without the blanks at its ends.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace kvaro
