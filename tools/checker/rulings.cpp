/*
 * Reads and writes the committee's rulings file. ReadRulings splits the text into lines and skips
 * blank lines, '#' lines and a header on the first line. It splits each other line with CsvCells,
 * checks every cell and stops at the first bad line with a "FILE:LINE: reason" error. RulingLine
 * goes the other way, quoting cells through Cell so that CsvCells reads them back. A status is
 * stored as its position in kStatusNames, so that table's order must match Status.
 */
#include "tools/checker/rulings.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/utc_minute.h"
#include "tools/readers/band_plan.h"
#include "tools/readers/text.h"

namespace kvaro::checker {

// Starts with one empty cell, so an empty line gives one empty cell and "a,b" gives two. A quote
// may open anywhere in a cell, and text around it is kept: x"a,b"y is the single cell xa,by.
bool CsvCells(std::string_view line, std::vector<std::string>& cells) {
  cells.assign(1, std::string());
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes, a doubled quote is one literal quote and consumes both characters; a lone
      // quote closes the quoting.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  // When the line ends inside quotes, the cells still hold what was read so far.
  return !quoted;
}

namespace {

// Quotes only text holding a comma, quote, CR or LF, and doubles its quotes: a"b becomes "a""b".
// Other text goes out unchanged.
std::string Cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::optional<std::vector<Ruling>> ReadRulings(std::string_view text, const std::string& file,
                                               std::string& error) {
  std::vector<Ruling> rulings;
  std::vector<std::string> cells;
  // Counts every physical line, skipped ones included, so an error names the file's own line.
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    const auto fail = [&](const std::string& why) {
      error = readers::Printable(file) + ":" + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (line.empty() || line[0] == '#') continue;
    if (number == 1 && Lower(line.substr(0, 9)) == "callsign,") continue;
    if (!CsvCells(line, cells)) return fail("a quote is not closed");
    // A reason that holds a comma must therefore be quoted.
    if (cells.size() != 6) return fail("not callsign,time,band,call,status,reason");
    // Trimming comes after splitting, so spaces around quoted text are dropped as well.
    for (std::string& cell : cells) cell = std::string(Trim(cell));
    Ruling r;
    r.callsign = Upper(cells[0]);
    r.call = Upper(cells[3]);
    if (r.callsign.empty() || r.call.empty()) return fail("a ruling names a log and a call");
    const std::string& when = cells[1];
    const std::optional<UtcMinute> minute = ParseMinuteText(when);
    if (!minute) return fail("\"" + readers::Quoted(when) + "\" is not YYYY-MM-DD HHMM");
    r.minute = *minute;
    r.band = Lower(cells[2]);
    if (!readers::BandLowerEdge(r.band))
      return fail("\"" + readers::Quoted(cells[2]) + "\" is no band (as 20m, 2m, 70cm)");
    const auto status = std::find(kStatusNames.begin(), kStatusNames.end(), Lower(cells[4]));
    if (status == kStatusNames.end()) {
      std::string names;
      for (const char* name : kStatusNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
      return fail("\"" + readers::Quoted(cells[4]) + "\" is none of " + names);
    }
    // The name's index in kStatusNames is the Status value, the same index RulingLine uses to
    // write it.
    r.status = static_cast<Status>(status - kStatusNames.begin());
    r.reason = cells[5];
    if (r.reason.empty()) return fail("a ruling gives its reason");
    r.where = file + ":" + std::to_string(number);
    rulings.push_back(std::move(r));
  }
  return rulings;
}

std::string RulingLine(const Ruling& r) {
  return Cell(r.callsign) + ',' + MinuteText(r.minute) + ',' + Cell(r.band) + ',' + Cell(r.call) +
         ',' + kStatusNames[static_cast<std::size_t>(r.status)] + ',' + Cell(r.reason) + "\r\n";
}

}  // namespace kvaro::checker
