// Names of files made from data of the entrants' making, safe on Linux and
// Windows: the checker's reports and the robot's archive of logs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::pages {

// The longest base of such a name.
inline constexpr std::size_t kFileNameLength = 40;

// One name per callsign, in their order, safe on Linux and Windows and
// unique: the callsign in capitals with every character but A-Z and 0-9
// made '_', at most kFileNameLength of them ("_" for none), '_' added to a
// Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9), and "-2",
// "-3", ... added to a name an earlier callsign has; then `extension`.
std::vector<std::string> SafeFileNames(const std::vector<std::string>& callsigns,
                                       std::string_view extension);

}  // namespace kvaro::pages
