#include "tools/checker/log_loading.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "tools/readers/file_text.h"

namespace kvaro::checker {

Loaded LoadLogs(const std::vector<std::string>& paths, const readers::CabrilloPeriod& period,
                const std::function<void(std::size_t, std::size_t)>& progress) {
  namespace fs = std::filesystem;
  Loaded out;
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      for (auto it = fs::recursive_directory_iterator(path, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
      }
    } else {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  // A call that sent two logs is checked with the one whose name sorts last.
  std::map<std::string, std::size_t> byCall;
  std::vector<Entrant> read;
  for (std::size_t i = 0; i < files.size(); ++i) {
    progress(i, files.size());
    std::string why;
    const std::optional<std::string> text = readers::ReadFileText(files[i], &why);
    if (!text) {
      out.notes.push_back(files[i] + ": " + why);
      continue;
    }
    if (!readers::LooksLikeCabrillo(*text)) {
      out.notes.push_back(files[i] + ": not a Cabrillo log (it does not begin with START-OF-LOG:)");
      continue;
    }
    Entrant e{files[i], readers::ReadCabrillo(*text, period)};
    if (e.log.callsign.empty()) {
      out.notes.push_back(files[i] + ": no CALLSIGN: the log cannot be checked");
      continue;
    }
    const auto [it, added] = byCall.try_emplace(e.log.callsign, read.size());
    if (added) {
      read.push_back(std::move(e));
    } else {
      out.notes.push_back(read[it->second].file + ": set aside for " + e.file +
                          ", the later log of " + e.log.callsign);
      read[it->second] = std::move(e);
    }
  }
  progress(files.size(), files.size());
  out.logs = std::move(read);
  return out;
}

}  // namespace kvaro::checker
