/*
 * Sorts an upload into a refusal or the facts its receipt shows, with the cheapest checks first. A
 * UTF-16 text is turned into UTF-8. Empty, binary and non-Cabrillo texts are then refused, with a
 * hint for ADIF, and the QSO and other lines are counted without reading the log. Only a log
 * within those counts goes to the Cabrillo reader, and one with reader errors or no callsign is
 * refused with the reader's problem lines. Otherwise those lines become the facts' warnings, the
 * plug-in scorer recomputes the claimed score, and the worked calls are gathered.
 */
#include "tools/robot/submission.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "tools/readers/cabrillo_reader.h"

namespace kvaro::robot {
namespace {

bool HasTag(std::string_view text, std::string_view tag) {
  // The tag must be given in upper case: only the text's characters are upper-cased before the
  // compare, so "<eoh>" in a file matches the tag "<EOH>".
  return std::search(text.begin(), text.end(), tag.begin(), tag.end(),
                     [](char a, char b) { return UpperAscii(a) == b; }) != text.end();
}

// Bytes no text file holds: NUL and the control characters but tab, line
// feed, carriage return and form feed.
bool LooksBinary(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // DEL (127) counts as a control character too, and a single such byte anywhere refuses the
    // whole upload.
    return u == 0 || (u < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || u == 127;
  });
}

bool BeginsWith(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size()) return false;
  // As in HasTag, only the line is upper-cased, so "qso:" also counts as a QSO line.
  for (std::size_t i = 0; i < tag.size(); ++i)
    if (UpperAscii(line[i]) != tag[i]) return false;
  return true;
}

// The QSO (and X-QSO) lines and the other lines that are not blank, counted
// without reading the log (a CR, an LF or both end a line).
std::pair<std::size_t, std::size_t> CountLines(std::string_view text) {
  std::size_t qsos = 0, others = 0;
  while (!text.empty()) {
    const auto end =
        std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
    std::string_view line(text.begin(), end);
    // Only one end character is dropped, so with CR LF the LF begins an empty line that the
    // blank-line check skips: "QSO: x\r\nEND\n" gives 1 QSO line and 1 other.
    text.remove_prefix(end == text.end() ? text.size() : line.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    ++(BeginsWith(line, "QSO:") || BeginsWith(line, "X-QSO:") ? qsos : others);
  }
  return {qsos, others};
}

}  // namespace

bool LooksLikeAdif(std::string_view text) {
  // Trim serves only the first-character test; the tags are searched in the whole text.
  const std::string_view body = Trim(text);
  return HasTag(text, "<EOH>") || HasTag(text, "<EOR>") || (!body.empty() && body.front() == '<');
}

std::variant<LogFacts, Refusal> ReadSubmission(std::string_view name, std::string_view bytes,
                                               const std::optional<readers::CabrilloPeriod>& period,
                                               std::size_t maxQsoLines,
                                               replay::PluginScorer& scorer) {
  // A log saved as UTF-16 ("Unicode" in Windows editors) is read as its
  // text; the bytes are stored as they came.
  const std::optional<std::string> utf8 = Utf16AsUtf8(bytes);
  // bytes now views the converted text, which lives in utf8 until the function returns, so every
  // later check reads UTF-8.
  if (utf8) bytes = *utf8;
  if (Trim(bytes).empty()) return Refusal{"The log is empty: choose a file or paste the log.", {}};
  if (LooksBinary(bytes))
    return Refusal{
        "This is no text file. Send the Cabrillo log (a text file that begins with "
        "START-OF-LOG:), not a logging program's own database or an archive.",
        {}};
  if (!readers::LooksLikeCabrillo(bytes)) {
    if (LooksLikeAdif(bytes))
      return Refusal{
          "This is an ADIF file; the contest takes Cabrillo logs. Most logging "
          "programs export one (File, Export, Cabrillo); or make it from the ADIF "
          "file with kvaro-score --export --call YOURCALL YOURLOG.adi, which writes "
          "YOURCALL.cbr beside it. Then send that file.",
          {}};
    return Refusal{
        "This is no Cabrillo log: it has no START-OF-LOG: line, nor CALLSIGN: and QSO: lines.", {}};
  }
  // Counted before ReadCabrillo, so a log past either limit costs one pass over its bytes rather
  // than a full read.
  const auto [qsoLines, otherLines] = CountLines(bytes);
  if (qsoLines > maxQsoLines)
    return Refusal{"The log has " + std::to_string(qsoLines) +
                       " QSO lines; the robot takes logs of at most " +
                       std::to_string(maxQsoLines) +
                       " (the committee's limit). Nothing was stored; write to the committee if "
                       "the log is right.",
                   {}};
  if (otherLines > kMaxOtherLines)
    return Refusal{"The log has " + std::to_string(otherLines) +
                       " lines that are no QSO lines; a log holds at most " +
                       std::to_string(kMaxOtherLines) + ". Nothing was stored.",
                   {}};
  const readers::CabrilloLog log = readers::ReadCabrillo(bytes, period);
  std::vector<std::string> lines = readers::ProblemLines(std::string(name), log);
  if (log.HasErrors())
    return Refusal{"The log has errors; nothing was stored. Mend them and send it again.",
                   std::move(lines)};
  if (log.callsign.empty())
    return Refusal{"The log has no CALLSIGN: line; nothing was stored.", std::move(lines)};
  LogFacts facts;
  facts.callsign = log.callsign;
  facts.category = log.category;
  facts.qsoLines = static_cast<long long>(log.qsos.size());
  facts.claimedHeader = log.claimedScore;
  // The recomputed score stays empty when the scorer gives none; the header's claim is kept either
  // way.
  if (const std::optional<replay::LogScore> score = scorer.Score(log))
    facts.claimedRecomputed = score->score;
  facts.warnings = std::move(lines);
  std::vector<std::string>& worked = facts.workedCalls;
  worked.reserve(log.qsos.size());
  for (const auto qso : log.qsos)
    if (qso.readable() && !qso.call().empty()) worked.push_back(Upper(qso.call()));
  std::sort(worked.begin(), worked.end());
  worked.erase(std::unique(worked.begin(), worked.end()), worked.end());
  return facts;
}

}  // namespace kvaro::robot
