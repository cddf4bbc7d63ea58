/*
 * Holds the exact-match test for the three Greek prefixes.
 */
#include "base/contest.h"

namespace kvaro {

bool IsGreekPrefix(std::string_view prefix) {
  return prefix == "SV" || prefix == "SV5" || prefix == "SV9";
}

}  // namespace kvaro
