// The contest the plug-in scores, and the one test of a Greek station that
// every layer shares.
#pragma once

#include <string_view>

namespace kvaro {

// The contest's name: the plug-in's set name, the summary's title, the
// CONTEST: line of the Cabrillo file, the entrant dialog's caption and the
// tools' pages.
inline constexpr const char* kContestName = "TRIATHLON-DX-CONTEST";

// The contest's own categories, as the entrant dialog offers them and the
// plug-in's Cabrillo files name them: single operator, all bands, all modes
// (SOABAM) or one mode. The tools read them as the contest's categories.
inline constexpr const char* kCategoryItems[] = {"SOABAM", "SOABRTTY", "SOABSSB", "SOABCW"};

// "SV", "SV5" and "SV9" exactly: case-sensitive, whole text.
bool IsGreekPrefix(std::string_view prefix);

}  // namespace kvaro
