/*
 * Reads the committee's files and applies them. The super-check-partial list, the call lists, the
 * received times, the rulings, the categories and the off-time rule go into the command's options
 * or into CommitteeLists. ApplyStandings then turns those lists into each log's standing. Every
 * list except the super-check-partial one goes through FileText, so each read is capped at
 * kMaxListBytes and a failure becomes one line naming the file. LoadCommitteeFiles and
 * LoadCategories fill in what ApplyStandings and the check later read.
 */
#include "tools/checker/committee.h"

#include <memory>
#include <string_view>

#include "base/utc_minute.h"
#include "tools/contest/deadline.h"
#include "tools/checker/operating_time.h"
#include "tools/checker/rulings.h"
#include "tools/readers/file_text.h"
#include "tools/readers/known_calls.h"
#include "tools/readers/text.h"

namespace kvaro::checker {
namespace {

// A committee's file, whole; nothing, with `error`, when it cannot be read.
std::optional<std::string> FileText(const std::string& path, std::string& error) {
  std::string why;
  // The read is capped at kMaxListBytes, and why receives the reader's reason when it fails.
  std::optional<std::string> text = readers::ReadFileText(path, &why, readers::kMaxListBytes);
  if (!text) error = readers::Printable(path) + ": " + why;
  return text;
}

// The file's lines, each without its line end.
std::optional<std::vector<std::string>> Lines(const std::string& path, std::string& error) {
  const std::optional<std::string> text = FileText(path, error);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text->size();) {
    // Clamping npos to the size keeps a last line that has no '\n'. A text ending in '\n' gives no
    // empty line after it, and "A\r\nB" gives "A" and "B".
    const std::size_t end = std::min(text->find('\n', pos), text->size());
    lines.push_back(text->substr(pos, end - pos));
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    pos = end + 1;
  }
  return lines;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  // "  K1ZZ \t" gives "K1ZZ", and a line of blanks only gives "". The length runs to one past the
  // last non-blank.
  return std::string(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
}

std::string Upper(std::string text) {
  // Only the ASCII letters a to z change; every other byte is kept.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string LineError(const std::string& path, std::size_t line, const std::string& why) {
  // Lines are counted from 1, giving "FILE:LINE: reason".
  return readers::Printable(path) + ":" + std::to_string(line) + ": " + why;
}

}  // namespace

std::optional<CallSet> ReadCallList(const std::string& path, std::string& error) {
  const std::optional<std::vector<std::string>> lines = Lines(path, error);
  if (!lines) return std::nullopt;
  CallSet calls;
  for (std::size_t n = 0; n < lines->size(); ++n) {
    const std::string& line = (*lines)[n];
    // Text after '#' is dropped, so "k1zz # late" gives K1ZZ and a comment-only line is skipped.
    const std::string call = Trimmed(std::string_view(line).substr(0, line.find('#')));
    if (call.empty()) continue;
    // A blank or comma inside means more than one call, and the first such line fails the whole
    // list.
    if (call.find_first_of(" \t,") != std::string::npos) {
      error = LineError(path, n + 1, "one call a line, not \"" + readers::Printable(call) + "\"");
      return std::nullopt;
    }
    // Calls are kept in capitals so the upper-cased callsigns that ApplyStandings looks up match
    // them.
    calls.insert(Upper(call));
  }
  return calls;
}

std::optional<std::map<std::string, UtcMinute>> ReadReceived(const std::string& path,
                                                             std::string& error) {
  const std::optional<std::vector<std::string>> lines = Lines(path, error);
  if (!lines) return std::nullopt;
  std::map<std::string, UtcMinute> received;
  bool first = true;
  for (std::size_t n = 0; n < lines->size(); ++n) {
    const std::string line = Trimmed((*lines)[n]);
    // Blank and '#' lines neither count as the header nor fail.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t comma = line.find(',');
    const std::string call = Trimmed(std::string_view(line).substr(0, comma));
    // A line without a comma is read with an empty time.
    const std::string when =
        comma == std::string::npos ? "" : Trimmed(std::string_view(line).substr(comma + 1));
    const std::optional<UtcMinute> minute = ParseMinuteText(when);
    // Only the first line that is neither blank nor a comment may fail to parse; it is taken as a
    // header whatever it holds, and after it every bad line ends the read.
    const bool header = first;
    first = false;
    if (minute && !call.empty() && call.find_first_of(" \t") == std::string::npos) {
      // A call given twice keeps its last time.
      received[Upper(call)] = *minute;
    } else if (!header) {
      error = LineError(path, n + 1, "not CALLSIGN,YYYY-MM-DD HHMM");
      return std::nullopt;
    }
  }
  return received;
}

bool LoadCommitteeFiles(CheckCommand& c, CommitteeLists& lists, std::vector<std::string>& warnings,
                        std::string& error) {
  std::string why;
  // This file is read directly rather than through FileText, so failing to read it adds a warning
  // instead of failing the load, and the check goes on without known calls.
  const std::optional<std::string> scp =
      readers::ReadFileText(c.scpFile, &why, readers::kMaxListBytes);
  if (scp) {
    auto calls = std::make_shared<readers::KnownCalls>();
    calls->Load(*scp);
    // The shared pointer kept in the command owns the list, which keeps the raw pointer in options
    // valid while the command lives.
    c.knownCalls = calls;
    c.options.knownCalls = calls.get();
  } else {
    warnings.push_back(readers::Printable(c.scpFile) + ": " + why +
                       "; every call that one log alone worked is a unique");
  }
  // Each file name is bound to the set it fills so one loop reads all five; an empty name leaves
  // its set as it was.
  const struct {
    const std::string& file;
    CallSet& calls;
  } files[] = {{c.goodCallsFile, c.options.goodCalls},
               {c.badCallsFile, c.options.badCalls},
               {c.incompleteFile, c.options.incompleteLogs},
               {c.doNotCheckFile, lists.doNotCheck},
               {c.disqualifiedFile, lists.disqualified}};
  for (const auto& list : files) {
    if (list.file.empty()) continue;
    std::optional<CallSet> calls = ReadCallList(list.file, error);
    // The first list that fails stops the load, and the lists read before it stay filled.
    if (!calls) return false;
    list.calls = std::move(*calls);
  }
  if (!c.receivedFile.empty()) {
    std::optional<std::map<std::string, UtcMinute>> received = ReadReceived(c.receivedFile, error);
    if (!received) return false;
    lists.received = std::move(*received);
  }
  if (!c.rulingsFile.empty()) {
    const std::optional<std::string> text = FileText(c.rulingsFile, error);
    if (!text) return false;
    std::optional<std::vector<Ruling>> rulings = ReadRulings(*text, c.rulingsFile, error);
    if (!rulings) return false;
    c.options.rulings = std::move(*rulings);
  }
  if (c.offTimeMinutes) {
    const int offTime = *c.offTimeMinutes;
    // offTime is captured by value, so the rule does not refer back to the command.
    c.options.pastAllowance = [offTime](const readers::CabrilloLog& log) {
      return PastAllowance(log, offTime);
    };
  }
  return true;
}

bool LoadCategories(CheckCommand& c, std::string& error) {
  // With no file given, the contest's own categories are kept and this is not an error.
  if (c.categoriesFile.empty()) return true;
  const std::optional<std::string> text = FileText(c.categoriesFile, error);
  if (!text) return false;
  std::optional<readers::ContestCategories> categories =
      readers::ContestCategories::Read(*text, c.categoriesFile, error);
  if (!categories) return false;
  c.categories = std::make_shared<const readers::ContestCategories>(std::move(*categories));
  return true;
}

std::vector<Standing> ApplyStandings(const CommitteeLists& lists,
                                     const std::optional<UtcMinute>& deadline,
                                     std::vector<Entrant>& logs) {
  std::vector<Standing> standings(logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i) {
    readers::CabrilloLog& log = logs[i].log;
    // The callsign is upper-cased to match the lists, which ReadCallList and ReadReceived store in
    // capitals.
    const std::string call = Upper(log.callsign);
    Standing& s = standings[i];
    const auto received = lists.received.find(call);
    // A log is late only when there is a deadline and a received time for its call; a log with no
    // received line is never late.
    s.late = deadline && received != lists.received.end() &&
             contest::CameLate(received->second, *deadline);
    s.evidenceOnly = lists.doNotCheck.count(call) > 0;
    s.disqualified = lists.disqualified.count(call) > 0;
    // The category is changed in the logs themselves, so every later step treats these logs as
    // checklogs.
    if (s.late || s.evidenceOnly || s.disqualified) log.categories.operatorKind = "CHECKLOG";
  }
  return standings;
}

}  // namespace kvaro::checker
