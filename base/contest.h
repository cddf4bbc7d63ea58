// The contest the plug-in scores, and the one test of a Greek station that
// every layer shares.
#pragma once

#include <string_view>

namespace kvaro {

// The contest's name: the plug-in's set name, the summary's title, the
// CONTEST: line of the Cabrillo file, the entrant dialog's caption and the
// tools' pages.
inline constexpr const char* kContestName = "TRIATHLON-DX-CONTEST";

// "SV", "SV5" and "SV9" exactly: case-sensitive, whole text.
bool IsGreekPrefix(std::string_view prefix);

}  // namespace kvaro
