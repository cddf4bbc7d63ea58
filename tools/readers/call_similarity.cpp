/*
 * Decides whether a logged callsign may be a miscopy of the sent one through separate tests on the
 * raw strings: one character changed, added or dropped, two neighbours swapped, a portable suffix
 * added, dropped or changed, and on CW whether the calls' dit-and-dah strings are equal or one
 * edit apart. MayBeMiscopied combines the tests after ruling out identical calls, while
 * EditDistance gives a capped edit count on its own.
 */
#include "tools/readers/call_similarity.h"

#include <algorithm>
#include <string>
#include <vector>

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
  // Only capital letters map, so a lowercase call contributes nothing but its digits and slashes
  // to the element string.
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c == '/') return "-..-.";
  return {};
}

// The letters' codes are joined with no gap between them, which is what lets different letter
// sequences give the same string.
std::string Elements(std::string_view call) {
  std::string out;
  for (char c : call) out += Morse(c);
  return out;
}

}  // namespace

bool OneEditApart(std::string_view a, std::string_view b) {
  // After the swap `a` is never the longer one, so only two cases remain: equal lengths (one
  // change) or `b` one longer (one insertion).
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  // Equal lengths: `i` reaching the end means the strings are identical, which is not one edit
  // apart; otherwise everything after the first mismatch must match.
  if (a.size() == b.size()) return i < a.size() && a.substr(i + 1) == b.substr(i + 1);
  // `b` is one longer: skipping `b[i]` must leave equal tails, e.g. "K1AB" and "K1ABC" stop at i =
  // 4 with both tails empty.
  return a.substr(i) == b.substr(i + 1);
}

bool MorseSimilar(std::string_view a, std::string_view b) {
  const std::string x = Elements(a), y = Elements(b);
  return x == y || OneEditApart(x, y);
}

bool Transposed(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  // K1ABC and K1ACB stop at i = 3, the swapped pair matches crosswise and the tails are empty;
  // identical strings stop at i = size and fail the first test.
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);
}

namespace {

std::string_view WithoutPortableSuffix(std::string_view call) {
  // The length test keeps a bare suffix from being stripped to nothing; at most one suffix is
  // removed.
  for (std::string_view suffix : {"/P", "/M", "/MM", "/AM", "/QRP"}) {
    if (call.size() > suffix.size() && call.ends_with(suffix))
      return call.substr(0, call.size() - suffix.size());
  }
  return call;
}

}  // namespace

bool PortableDifference(std::string_view a, std::string_view b) {
  return a != b && WithoutPortableSuffix(a) == WithoutPortableSuffix(b);
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t n = a.size(), m = b.size();
  // Each edit changes the length by at most one, so a larger length gap already exceeds `limit`.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // Three rows of the optimal-string-alignment table.
  std::vector<std::size_t> before(m + 1), previous(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + change});
      // The swap of two neighbours costs one edit from two rows back, held in `before`.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
      best = std::min(best, row[j]);
    }
    // Row i can only beat the current row's minimum by a step from row i − 2, and the row between
    // bounds that gap to one, so once a whole row exceeds `limit` the final cell will too.
    if (best > limit) return limit + 1;
    // The buffers rotate so that `previous` holds the row just computed, and the result ends in
    // `previous[m]`.
    before.swap(previous);
    previous.swap(row);
  }
  return std::min(previous[m], limit + 1);
}

bool MayBeMiscopied(std::string_view logged, std::string_view sent, bool cw) {
  // The inequality comes first because MorseSimilar is also true for identical calls.
  return logged != sent && (OneEditApart(logged, sent) || Transposed(logged, sent) ||
                            PortableDifference(logged, sent) || (cw && MorseSimilar(logged, sent)));
}

}  // namespace kvaro::readers
