#include "tools/checker/log_loading.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <filesystem>
#include <map>

#include "tools/program/parallel.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"

namespace kvaro::checker {
namespace {

namespace fs = std::filesystem;

// Why a file that is no regular file is set aside.
std::string NotRegular(fs::file_type type, const char* as) {
  const std::string kind = readers::FileKind(type);
  return kind.empty() ? std::string("not a regular file") : kind + ", " + as;
}

// The files under the folders and the files given, and a note for
// everything set aside on the way.
class Walk {
 public:
  explicit Walk(Loaded& out) : out_(out) {}

  void Path(const std::string& path) {
    std::error_code ec;
    const fs::path fsPath = readers::FsPath(path);
    if (fs::is_directory(fsPath, ec)) {
      Folder(fsPath);
    } else {
      files_.push_back(path);  // the reader says what is wrong with it
    }
  }

  std::vector<std::string> Files() {
    std::sort(files_.begin(), files_.end());
    return std::move(files_);
  }

 private:
  // A folder and the folders below it, without recursion, each folder's
  // entries in the order of their names.
  void Folder(const fs::path& top) {
    std::vector<fs::path> folders{top};
    while (!folders.empty()) {
      const fs::path folder = std::move(folders.back());
      folders.pop_back();
      std::error_code ec;
      std::vector<fs::directory_entry> entries;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
      if (ec) {
        Unread(readers::Utf8(folder) + ": the folder cannot be read (" + ec.message() +
               "); the logs in it are not checked");
        if (entries.empty()) continue;
      }
      std::sort(entries.begin(), entries.end());
      std::vector<fs::path> below;
      for (const fs::directory_entry& e : entries) {
        if (Entry(e)) below.push_back(e.path());
      }
      folders.insert(folders.end(), below.rbegin(), below.rend());  // the first name on top
    }
  }

  // Takes one entry of a folder: true for a folder to walk.
  bool Entry(const fs::directory_entry& entry) {
    // Named with '/' on every system, so that the results of one contest
    // read the same on Linux and Windows.
    std::string name = readers::Utf8(entry.path());
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (ec) {
      Unread(name + ": cannot be examined (" + ec.message() + ")");
      return false;
    }
    if (own.type() == fs::file_type::directory) return true;
    if (own.type() == fs::file_type::regular) {
      files_.push_back(name);
      return false;
    }
    if (own.type() != fs::file_type::symlink) {
      out_.notes.push_back(name + ": set aside: " + NotRegular(own.type(), "not a regular file"));
      return false;
    }
    const fs::file_status target = fs::status(entry.path(), ec);
    if (target.type() == fs::file_type::regular) {
      files_.push_back(name);
    } else if (target.type() == fs::file_type::not_found) {
      out_.notes.push_back(name + ": set aside: a link to nothing");
    } else if (target.type() == fs::file_type::directory) {
      out_.notes.push_back(name + ": set aside: a link to a folder, which is not followed");
    } else if (ec) {
      Unread(name + ": a link that cannot be followed (" + ec.message() + ")");
    } else {
      out_.notes.push_back(name + ": set aside: a link to " +
                           NotRegular(target.type(), "not to a regular file"));
    }
    return false;
  }

  void Unread(const std::string& note) {
    out_.notes.push_back(note);
    out_.unread.push_back(note);
  }

  Loaded& out_;
  std::vector<std::string> files_;
};

}  // namespace

LogFile ReadLogFile(const std::string& file, const std::optional<readers::CabrilloPeriod>& period,
                    const readers::ContestCategories* categories) {
  LogFile out;
  const std::optional<std::string> text = readers::ReadFileText(file, &out.why);
  if (!text) {
    out.unread = true;
  } else if (!readers::LooksLikeCabrillo(*text)) {
    out.why = "not a Cabrillo log (no START-OF-LOG: line, nor CALLSIGN: and QSO: lines)";
  } else {
    out.entrant = Entrant{file, readers::ReadCabrillo(*text, period, categories)};
  }
  return out;
}

Loaded LoadLogs(const std::vector<std::string>& paths, const readers::CabrilloPeriod& period,
                const readers::ContestCategories* categories,
                const std::function<void(std::size_t, std::size_t)>& progress) {
  Loaded out;
  Walk walk(out);
  for (const std::string& path : paths) walk.Path(path);
  const std::vector<std::string> files = walk.Files();

  // Each file read and parsed on its own, by as many threads as there are
  // cores; then taken in the order of the names.
  std::vector<LogFile> reads(files.size());
  std::atomic<std::size_t> next{0}, done{0};
  std::mutex progressing;
  program::OnEveryCore([&](std::size_t) {
    for (std::size_t i; (i = next++) < files.size();) {
      reads[i] = ReadLogFile(files[i], period, categories);
      const std::size_t count = ++done;
      if (count % 64 == 0) {
        const std::lock_guard<std::mutex> lock(progressing);
        progress(count, files.size());
      }
    }
  });

  // A call that sent two logs is checked with the one whose name sorts last.
  std::map<std::string, std::size_t> byCall;
  std::vector<Entrant> read;
  for (std::size_t i = 0; i < files.size(); ++i) {
    LogFile& logFile = reads[i];
    if (!logFile.entrant) {
      out.notes.push_back(files[i] + ": " + logFile.why);
      if (logFile.unread) out.unread.push_back(out.notes.back());
      continue;
    }
    Entrant& e = *logFile.entrant;
    if (e.log.callsign.empty()) {
      out.notes.push_back(files[i] + ": no CALLSIGN: the log cannot be checked");
      continue;
    }
    if (!readers::IsPossibleCallsign(e.log.callsign)) {
      out.notes.push_back(files[i] + ": CALLSIGN \"" + readers::Quoted(e.log.callsign) +
                          "\" is not a callsign: the log cannot be checked");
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
