/*
 * Turns callsigns into file names, one per callsign and in the same order. Each callsign is cut to
 * kFileNameLength characters, put in capitals with anything outside A-Z and 0-9 made '_', and kept
 * off the Windows device names. It is then numbered against the names already given.
 */
#include "tools/pages/file_names.h"

#include <map>
#include <set>

namespace kvaro::pages {

std::vector<std::string> SafeFileNames(const std::vector<std::string>& callsigns,
                                       std::string_view extension) {
  static const std::set<std::string> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1",
                                                 "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                 "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  std::vector<std::string> names;
  std::set<std::string> taken;
  std::map<std::string, std::size_t> next;  // the next number to try after a name
  for (const std::string& call : callsigns) {
    std::string name;
    for (char ch : call.substr(0, kFileNameLength)) {
      const char up = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
      name += (up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9') ? up : '_';
    }
    // An empty callsign gives "_", and "con" gives "CON_", so neither an empty base nor a device
    // name reaches the disk.
    if (name.empty() || kDevices.count(name) != 0) name += '_';
    // A base name has no '-', so a numbered name is never another's base.
    std::string unique = name;
    // The counter is kept for each base, so "dl1abc", "DL1ABC" and "Dl1Abc" give DL1ABC, DL1ABC-2
    // and DL1ABC-3 without trying "-2" again. The loop ends once insert finds the name free.
    for (std::size_t& n = next.try_emplace(name, 2).first->second; !taken.insert(unique).second;)
      unique = name + "-" + std::to_string(n++);
    names.push_back(unique + std::string(extension));
  }
  return names;
}

}  // namespace kvaro::pages
