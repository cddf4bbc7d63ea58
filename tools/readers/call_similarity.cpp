#include "tools/readers/call_similarity.h"

#include <string>

namespace kvaro::readers {
namespace {

// The Morse code of a letter, digit or slash; empty for anything else.
std::string_view Morse(char c) {
  static constexpr std::string_view kLetters[] = {
      ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
      ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
      "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
  static constexpr std::string_view kDigits[] = {"-----", ".----", "..---", "...--", "....-",
                                                 ".....", "-....", "--...", "---..", "----."};
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c == '/') return "-..-.";
  return {};
}

std::string Elements(std::string_view call) {
  std::string out;
  for (char c : call) out += Morse(c);
  return out;
}

}  // namespace

bool OneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() == b.size()) return i < a.size() && a.substr(i + 1) == b.substr(i + 1);
  return a.substr(i) == b.substr(i + 1);
}

bool MorseSimilar(std::string_view a, std::string_view b) {
  const std::string x = Elements(a), y = Elements(b);
  return x == y || OneEditApart(x, y);
}

bool MayBeMiscopied(std::string_view logged, std::string_view sent, bool cw) {
  return logged != sent && (OneEditApart(logged, sent) || (cw && MorseSimilar(logged, sent)));
}

}  // namespace kvaro::readers
