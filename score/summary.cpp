#include "score/summary.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "base/contest.h"
#include "score/band_order.h"
#include "score/tally.h"

namespace kvaro {
namespace {

void AppendNumber(std::string& out, std::int64_t value) {
  out += std::to_string(ClampToInt32(value));
}

// "\t %i" for each of the seven columns, then the line end.
void AppendColumns(std::string& out, std::int64_t first, const BandFigures& f) {
  for (std::int64_t v : {first, f.points, f.cw, f.ssb, f.rtty, f.dxcc, f.greece}) {
    out += "\t ";
    AppendNumber(out, v);
  }
  out += "\r\n";
}

// Reads a number of the score line at `at` and steps over `then`; false
// when the text does not continue so.
bool ReadNumber(std::string_view line, std::size_t& at, std::int64_t& value,
                std::string_view then) {
  const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), value);
  if (ec != std::errc()) return false;
  at = static_cast<std::size_t>(end - line.data());
  if (line.substr(at, then.size()) != then) return false;
  at += then.size();
  return true;
}

std::optional<SummaryScore> ReadScoreLine(std::string_view line) {
  constexpr std::string_view kStart = "Score: ";
  if (!line.starts_with(kStart)) return std::nullopt;
  SummaryScore s;
  std::size_t at = kStart.size();
  if (!ReadNumber(line, at, s.points, "*(") || !ReadNumber(line, at, s.dxcc, "+") ||
      !ReadNumber(line, at, s.greekStations, ") = ") || !ReadNumber(line, at, s.score, "") ||
      at != line.size()) {
    return std::nullopt;
  }
  return s;
}

}  // namespace

SummaryText ReadSummary(std::string_view text) {
  SummaryText out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Two title lines and the column heads, then the band rows.
  for (std::size_t i = 3; i < out.lines.size(); ++i) {
    const std::string& line = out.lines[i];
    if (line.starts_with("Total\t") || line.starts_with("Score:")) continue;
    out.bands.push_back(line.substr(0, line.find('\t')));
    // Band, QSOs, points, CW, SSB, RTTY, DXCC, Greece; the numbers right
    // aligned with blanks before them.
    SummaryRow row{out.bands.back()};
    std::int64_t* const columns[] = {&row.qsos, &row.points, &row.cw,       &row.ssb,
                                     &row.rtty, &row.dxcc,   &row.greekQsos};
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(std::string_view(line).substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    bool read = fields.size() == std::size(columns) + 1;
    for (std::size_t k = 0; read && k < std::size(columns); ++k) {
      std::string_view field = fields[k + 1];
      while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      const auto [at, ec] = std::from_chars(field.data(), field.data() + field.size(), *columns[k]);
      read = !field.empty() && ec == std::errc() && at == field.data() + field.size();
    }
    if (read) out.rows.push_back(std::move(row));
  }
  if (!out.lines.empty()) out.score = ReadScoreLine(out.lines.back());
  return out;
}

Summary BuildSummary(const SummaryTitle& title, const OwnStation& own, const QsoLog& log,
                     BandList& bands) {
  Summary summary;
  std::string& text = summary.text;
  text += "\t ";
  text += kContestName;
  text += "  ";
  text += title.startDayMonth;
  text += '-';
  text += title.endDate;
  text += " \r\n\t\tContestant: ";
  text += title.contestant;
  text += "\r\nBand\tQSOs\tPoints\tCW\tSSB\tRTTY\tDXCC\tGreece\r\n";

  OrderBands(bands);

  // What decides a contact's figures is worked out once per band, prefix
  // and region; one walk over the log then only adds numbers. A record
  // counts on the band whose label equals its own, and only with a callsign.
  constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  std::vector<std::optional<std::uint32_t>> bandOfRow(bands.size());
  std::vector<std::size_t> rowOfBand(log.bands().size(), kNoRow);
  for (std::size_t row = 0; row < bands.size(); ++row) {
    bandOfRow[row] = log.bands().Find(bands[row]);
    if (bandOfRow[row]) rowOfBand[*bandOfRow[row]] = row;
  }
  struct PrefixFacts {
    bool greek, own;
  };
  std::vector<PrefixFacts> prefixFacts(log.prefixes().size());
  for (std::uint32_t id = 0; id < prefixFacts.size(); ++id) {
    const std::string_view prefix = log.prefixes().Text(id);
    prefixFacts[id] = {IsGreekPrefix(prefix), prefix == own.prefix};
  }
  std::vector<bool> ownRegion(log.regions().size());
  for (std::uint32_t id = 0; id < ownRegion.size(); ++id)
    ownRegion[id] = log.regions().Text(id) == own.region;

  std::vector<BandFigures> figures(bands.size());
  for (const QsoRecord& record : log) {
    if (record.call().empty()) continue;
    const std::size_t row = rowOfBand[record.bandId()];
    if (row == kNoRow) continue;
    BandFigures& f = figures[row];
    ++f.qsos;
    f.cw += record.modeCode() == QsoRecord::Cw;
    f.ssb += record.modeCode() == QsoRecord::Ssb;
    f.rtty += record.modeCode() == QsoRecord::Rtty;
    const PrefixFacts p = prefixFacts[record.prefixId()];
    f.points += ContactPoints(own.greek, p.greek, p.own, ownRegion[record.regionId()]);
    f.greece += p.greek;
  }
  // Distinct prefixes and Greek callsigns per band are kept by the log.
  for (std::size_t row = 0; row < bands.size(); ++row) {
    if (!bandOfRow[row]) continue;
    const QsoLog::BandDistinct d = log.Distinct(*bandOfRow[row]);
    figures[row].dxcc = d.prefixes;
    figures[row].greekStations = d.greekCalls;
  }

  BandFigures totals;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const BandFigures& f = figures[i];
    text += bands[i];
    AppendColumns(text, f.qsos, f);
    totals += f;
  }
  text += "Total";
  AppendColumns(text, static_cast<std::int64_t>(log.size()), totals);

  // The score multiplies the totals as the rows show them.
  const std::int32_t points = ClampToInt32(totals.points);
  const std::int32_t dxcc = ClampToInt32(totals.dxcc);
  const std::int32_t greekStations = ClampToInt32(totals.greekStations);
  summary.score = ClampToInt32(std::int64_t{points} * (std::int64_t{dxcc} + greekStations));
  text += "Score: " + std::to_string(points) + "*(" + std::to_string(dxcc) + "+" +
          std::to_string(greekStations) + ") = " + std::to_string(summary.score);
  return summary;
}

}  // namespace kvaro
