#include "tools/scorer/report_html.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "base/contest.h"
#include "tools/pages/html.h"
#include "tools/pages/page_frame.h"

#ifndef KVARO_VERSION
#define KVARO_VERSION "unknown"
#endif

namespace kvaro::scorer {
namespace {

using pages::HtmlEscaped;
using pages::JsonString;

// One colour per band, the same on every chart and table.
constexpr const char* kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                    "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                    "#bcbd22", "#17becf", "#393b79", "#637939"};
constexpr const char* kContinents[] = {"EU", "AS", "AF", "NA", "SA", "OC"};

// The score chart draws at most about this many points.
constexpr std::size_t kScoreChartPoints = 2000;

// The columns of the QSO table and of the checks table: the rows below are
// written in this order, and the page's script finds them by name.
enum QsoColumn {
  kTime,
  kBand,
  kMode,
  kCall,
  kCountry,
  kContinent,
  kPoints,
  kWhy,
  kNewPrefix,
  kNewGreek,
  kDupe
};
constexpr pages::TableColumn kQsoColumns[] = {
    {"time"},
    {"band"},
    {"mode"},
    {"call"},
    {"country"},
    {"continent"},
    {"points", "n"},
    {"why"},
    {"newPrefix", "yes", "yes"},
    {"newGreek", "yes", "yes"},
    {"dupe", "dupe", "dupe"},
};
constexpr pages::TableColumn kCheckColumns[] = {
    {"time"}, {"band"}, {"mode"}, {"call"}, {"kind", nullptr, nullptr, true}, {"text"},
};

std::string Row(std::span<const std::string> cells) {
  std::string out = "[";
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
  return out + "]";
}

class Page {
 public:
  Page(const ReportInput& in, const ReportModel& m) : in_(in), m_(m) {}

  std::string Write() {
    const std::string& call = in_.plan->ownCall;
    h_ << pages::PageStart({call + " - " + kContestName + " report", true}) << "<main>\n";
    h_ << "<header><h1>" << HtmlEscaped(call) << " in the " << kContestName
       << "</h1><p class=\"meta\">Made from <b>" << HtmlEscaped(in_.sourceFile)
       << "</b> by kvaro-score " << KVARO_VERSION << " (options: <code>" << HtmlEscaped(in_.options)
       << "</code>).</p></header>\n";
    Summary();
    Rates();
    Breakdowns();
    Checks();
    QsoTable();
    h_ << "</main></body></html>\n";
    return h_.str();
  }

 private:
  std::string Swatch(std::size_t band) const {
    return std::string("<span class=\"swatch\" style=\"background:") +
           kPalette[band % std::size(kPalette)] + "\"></span>";
  }

  void Legend() {
    h_ << "<p class=\"legend\">";
    for (std::size_t b = 0; b < m_.bands.size(); ++b)
      h_ << "<span>" << Swatch(b) << HtmlEscaped(m_.bands[b]) << "</span>";
    h_ << "</p>\n";
  }

  void Summary() {
    const std::vector<std::string>& lines = m_.summary.lines;
    h_ << "<section id=\"summary\"><h2>The summary as the plug-in returns it</h2>";
    if (lines.size() >= 2)
      h_ << "<p>" << HtmlEscaped(lines[0]) << "<br>" << HtmlEscaped(lines[1]) << "</p>";
    h_ << "<div class=\"wrap\"><table id=\"summary-table\">";
    for (std::size_t i = 2; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.rfind("Score:", 0) == 0) continue;
      const bool headRow = i == 2;
      h_ << "<tr>";
      std::size_t from = 0;
      for (std::size_t col = 0; from <= line.size(); ++col) {
        const std::size_t tab = std::min(line.find('\t', from), line.size());
        std::string cell = line.substr(from, tab - from);
        if (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
        const char* tag = headRow ? "th" : "td";
        h_ << '<' << tag << (col ? " class=\"n\"" : "") << '>';
        if (col == 0 && !headRow && cell != "Total") h_ << Swatch(m_.BandIndex(cell));
        h_ << HtmlEscaped(cell) << "</" << tag << '>';
        from = tab + 1;
      }
      h_ << "</tr>";
    }
    h_ << "</table></div>";
    if (const std::optional<SummaryScore>& s = m_.summary.score) {
      h_ << "<p class=\"score\">Claimed score <b id=\"claimed-score\">" << s->score
         << "</b> = " << s->points << " points &times; (" << s->dxcc << " prefixes per band + "
         << s->greekStations << " Greek stations per band)</p>"
         << "<p>Each contact earns 1 to 6 points (the table below says why); the multiplier counts the distinct "
            "prefixes on each band and the distinct Greek stations on each band.</p>";
    }
    h_ << "</section>\n";
  }

  // QSOs per hour per band as stacked bars, and the claimed score over time.
  void Rates() {
    const int hours = static_cast<int>(m_.perHour.size());
    int most = 1;
    for (const auto& row : m_.perHour) {
      int sum = 0;
      for (int n : row) sum += n;
      most = std::max(most, sum);
    }
    const int left = 72, top = 12, plotW = 900, plotH = 240, width = left + plotW + 16,
              height = top + plotH + 44;
    const double barW = static_cast<double>(plotW) / hours;
    const int labelStep = 6 * ((hours + 47) / 48);  // every 6 hours over two days
    h_ << "<section id=\"rates\"><h2>Rates</h2>";
    if (m_.outsideCharts > 0) {
      h_ << "<p>The charts show " << ReportTime(m_.start) << " to " << ReportTime(m_.end) << "; "
         << m_.outsideCharts << (m_.outsideCharts == 1 ? " QSO lies" : " QSOs lie")
         << " outside them.</p>";
    }
    Legend();
    h_ << "<div class=\"wrap chart\"><svg id=\"rate-chart\" viewBox=\"0 0 " << width << ' '
       << height << "\" role=\"img\" aria-label=\"QSOs per hour per band\">";
    const int step = std::max(1, (most + 4) / 5);
    most = (most + step - 1) / step * step;  // the top line has a label
    for (int y = 0; y <= most; y += step) {
      const double py = top + plotH - static_cast<double>(y) / most * plotH;
      h_ << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << py << "\" y2=\""
         << py << "\" stroke=\"#e4e8ee\"/><text x=\"" << left - 6 << "\" y=\"" << py + 4
         << "\" text-anchor=\"end\">" << y << "</text>";
    }
    for (int hr = 0; hr < hours; ++hr) {
      double y = top + plotH;
      for (std::size_t b = 0; b < m_.bands.size(); ++b) {
        const int n = m_.perHour[static_cast<std::size_t>(hr)][b];
        if (n == 0) continue;
        const double barH = static_cast<double>(n) / most * plotH;
        y -= barH;
        h_ << "<rect class=\"bar\" data-hour=\"" << hr << "\" data-band=\""
           << HtmlEscaped(m_.bands[b]) << "\" data-count=\"" << n << "\" x=\""
           << left + hr * barW + 1 << "\" y=\"" << y << "\" width=\"" << std::max(1.0, barW - 2)
           << "\" height=\"" << barH << "\" fill=\"" << kPalette[b % std::size(kPalette)]
           << "\"><title>" << HtmlEscaped(m_.bands[b]) << ": " << n << " QSOs</title></rect>";
      }
      if (hr % labelStep == 0) {
        h_ << "<text x=\"" << left + hr * barW << "\" y=\"" << top + plotH + 16 << "\">"
           << ReportTime(m_.start + std::chrono::hours{hr}, "%d %H:%M") << "</text>";
      }
    }
    h_ << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
       << "\" text-anchor=\"middle\">hour of the contest (UTC)"
       << "</text><text transform=\"translate(14," << top + plotH / 2
       << ") rotate(-90)\" text-anchor=\"middle\">"
       << "QSOs per hour</text></svg></div>";

    // The claimed score as it grew.
    const long long best = m_.bestScore;
    h_ << "<h2>Claimed score over time</h2><div class=\"wrap chart\"><svg id=\"score-chart\" viewBox=\"0 0 "
       << width << ' ' << height
       << "\" role=\"img\" aria-label=\"claimed score over time\"><polyline fill=\"none\" stroke=\"#1d2733\" "
          "stroke-width=\"2\" points=\""
       << left << ',' << top + plotH;
    const std::vector<std::size_t>& byTime = m_.byTime;
    const std::size_t stride = std::max<std::size_t>(1, byTime.size() / kScoreChartPoints);
    for (std::size_t k = 0; k < byTime.size(); ++k) {
      if (k % stride != 0 && k + 1 != byTime.size()) continue;
      const ReportQso& q = m_.qsos[byTime[k]];
      if (q.contact->minute < m_.start || q.contact->minute > m_.end) continue;
      h_ << ' '
         << left + static_cast<double>((q.contact->minute - m_.start).count()) /
                       static_cast<double>((m_.end - m_.start).count()) * plotW
         << ',' << top + plotH - static_cast<double>(q.scoreAfter) / best * plotH;
    }
    h_ << "\"/>";
    for (int i = 0; i <= 4; ++i) {
      const double py = top + plotH - i / 4.0 * plotH;
      h_ << "<text x=\"" << left - 6 << "\" y=\"" << py + 4 << "\" text-anchor=\"end\">"
         << best * i / 4 << "</text>";
    }
    h_ << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
       << "\" text-anchor=\"middle\">time of the contest (UTC)</text><text transform=\"translate(14,"
       << top + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">score</text></svg></div>";

    // The best 10 and 60 minutes, and the time on and off the air.
    const auto duration = [](std::chrono::minutes m) {
      char text[32];
      std::snprintf(text, sizeof text, "%d h %02d min", static_cast<int>(m.count() / 60),
                    static_cast<int>(m.count() % 60));
      return std::string(text);
    };
    const BestWindow &best10 = m_.shortWindow, &best60 = m_.longWindow;
    h_ << "<div class=\"facts\"><div>Best 10 minutes<b id=\"best-10\">" << best10.qsos
       << " QSOs</b>from " << ReportTime(best10.from, "%H:%M") << " (" << best10.qsos * 6
       << " per hour)</div><div>Best 60 minutes<b id=\"best-60\">" << best60.qsos
       << " QSOs</b>from " << ReportTime(best60.from, "%H:%M")
       << "</div><div>On-time<b id=\"on-time\">" << duration(m_.onMinutes)
       << "</b>from the first QSO to the last</div><div>Off-time<b id=\"off-time\">"
       << duration(m_.offMinutes) << "</b>" << m_.breaks << (m_.breaks == 1 ? " break" : " breaks")
       << " of 30 minutes or more</div>"
       << "</div></section>\n";
  }

  void Breakdowns() {
    h_ << "<section id=\"breakdowns\"><h2>Per band</h2><div class=\"wrap\"><table id=\"breakdown-table\"><tr>"
          "<th>Band</th>";
    for (const char* c : kContinents) h_ << "<th class=\"n\">" << c << "</th>";
    h_ << "<th class=\"n\">no continent</th><th class=\"n\">Prefixes</th><th class=\"n\">Greek QSOs</th>"
          "<th class=\"n\">Greek stations</th><th class=\"n\">CW</th><th class=\"n\">SSB</th><th class=\"n\">RTTY</th>"
          "<th class=\"n\">other modes</th></tr>";
    for (std::size_t b = 0; b < m_.bands.size(); ++b) {
      const BandBreakdown& r = m_.breakdown[b];
      h_ << "<tr><td>" << Swatch(b) << HtmlEscaped(m_.bands[b]) << "</td>";
      for (const char* c : kContinents) {
        const auto it = r.continents.find(c);
        h_ << "<td class=\"n\">" << (it == r.continents.end() ? 0 : it->second) << "</td>";
      }
      const auto unknown = r.continents.find("?");
      h_ << "<td class=\"n\">" << (unknown == r.continents.end() ? 0 : unknown->second)
         << "</td><td class=\"n\">" << r.prefixes << "</td><td class=\"n\">" << r.greekQsos
         << "</td><td class=\"n\">" << r.greekStations << "</td><td class=\"n\">" << r.cw
         << "</td><td class=\"n\">" << r.ssb << "</td><td class=\"n\">" << r.rtty
         << "</td><td class=\"n\">" << r.other << "</td></tr>";
    }
    h_ << "</table></div></section>\n";
  }

  void Checks() {
    h_ << "<section id=\"checks\"><h2>Checks before sending</h2><p>Each may cost points when the organisers check "
          "the log: look at the QSO and correct the log where it is wrong.</p>";
    if (m_.checks.empty() && in_.readerWarnings.empty())
      h_ << "<p id=\"no-checks\">Nothing to look at.</p>";
    if (!m_.checks.empty()) {
      std::map<std::string, int> kinds;
      for (const ReportCheck& c : m_.checks) ++kinds[c.kind];
      h_ << "<p id=\"check-counts\">";
      for (const auto& [kind, n] : kinds) {
        h_ << "<span data-kind=\"" << HtmlEscaped(kind) << "\" data-count=\"" << n << "\">" << n
           << ' ' << HtmlEscaped(kind) << "</span>; ";
      }
      h_ << "</p><div class=\"filters\"><select id=\"check-kind\" aria-label=\"check\"><option value=\"\">every "
            "check</option>";
      for (const auto& [kind, n] : kinds) h_ << "<option>" << HtmlEscaped(kind) << "</option>";
      h_ << "</select><button id=\"check-prev\">&lsaquo; earlier</button><button id=\"check-next\">later "
            "&rsaquo;</button><span id=\"checks-shown\"></span></div><div class=\"wrap\"><table "
            "id=\"checks-table\"><thead><tr><th>Time</th><th>Band</th><th>Mode</th><th>Call</th><th>Check</th>"
            "<th>What</th></tr></thead><tbody></tbody></table></div><script>\nconst CHECKS=[";
      for (std::size_t i = 0; i < m_.checks.size(); ++i) {
        const ReportCheck& c = m_.checks[i];
        const ReplayContact& q = *m_.qsos[c.qso].contact;
        const std::string cells[] = {JsonString(ReportTime(q.minute)),
                                     JsonString(q.band),
                                     JsonString(q.mode),
                                     JsonString(q.call),
                                     JsonString(c.kind),
                                     JsonString(c.text)};
        static_assert(std::size(cells) == std::size(kCheckColumns));
        h_ << (i ? ",\n" : "") << Row(cells);
      }
      h_ << "];\npagedTable(CHECKS, " << pages::ColumnsScript(kCheckColumns)
         << ", 'checks-table', 'checks-shown', 'check-prev', 'check-next', 100, [['check-kind', 'kind']]);\n"
            "</script>";
    }
    if (!in_.readerWarnings.empty()) {
      h_ << "<h3>What the Cabrillo reader noticed</h3><ul id=\"reader-warnings\">";
      for (const std::string& w : in_.readerWarnings) h_ << "<li>" << HtmlEscaped(w) << "</li>";
      h_ << "</ul>";
    }
    h_ << "</section>\n";
  }

  // Every QSO, in log order, as data for the table that the page's script
  // filters and pages.
  void QsoTable() {
    h_ << "<section id=\"qsos\"><h2>Every QSO</h2><div class=\"filters\">"
          "<input id=\"filter-call\" placeholder=\"call\" aria-label=\"call\">"
          "<select id=\"filter-band\" aria-label=\"band\"><option value=\"\">all bands</option>";
    for (const std::string& b : m_.bands) h_ << "<option>" << HtmlEscaped(b) << "</option>";
    h_ << "</select><select id=\"filter-mode\" aria-label=\"mode\"><option value=\"\">all modes</option>";
    std::set<std::string> modes;
    for (const ReportQso& q : m_.qsos) modes.insert(q.contact->mode);
    for (const std::string& m : modes) h_ << "<option>" << HtmlEscaped(m) << "</option>";
    h_ << "</select><select id=\"filter-flag\" aria-label=\"which\"><option value=\"\">every QSO</option>"
          "<option value=\"new\">new prefix or Greek station</option><option value=\"dupe\">dupes</option></select>"
          "<button id=\"prev\">&lsaquo; earlier</button><button id=\"next\">later &rsaquo;</button>"
          "<span id=\"shown\"></span></div><div class=\"wrap\"><table id=\"qso-table\"><thead><tr><th>Time</th>"
          "<th>Band</th><th>Mode</th><th>Call</th><th>Country</th><th>Continent</th><th class=\"n\">Points</th>"
          "<th>Why</th><th>New prefix</th><th>New Greek station</th><th>Dupe</th></tr></thead><tbody></tbody>"
          "</table></div></section>\n<script>\nconst QSOS=[";
    for (std::size_t i = 0; i < m_.qsos.size(); ++i) {
      const ReportQso& q = m_.qsos[i];
      const ReplayContact& c = *q.contact;
      std::array<std::string, std::size(kQsoColumns)> cells;
      cells[kTime] = JsonString(ReportTime(c.minute));
      cells[kBand] = JsonString(c.band);
      cells[kMode] = JsonString(c.mode);
      cells[kCall] = JsonString(c.call);
      cells[kCountry] = JsonString(in_.countries->Name(c.prefix));
      cells[kContinent] = JsonString(c.region);
      cells[kPoints] = std::to_string(q.value.points);
      cells[kWhy] = JsonString(PointsCaseText(q.value.why));
      cells[kNewPrefix] = q.newPrefix ? "1" : "0";
      cells[kNewGreek] = q.newGreek ? "1" : "0";
      cells[kDupe] = q.dupe ? "1" : "0";
      h_ << (i ? ",\n" : "") << Row(cells);
    }
    h_ << "];\npagedTable(QSOS, " << pages::ColumnsScript(kQsoColumns)
       << ", 'qso-table', 'shown', 'prev', 'next', 200, [['filter-call', 'call', 'contains'], "
          "['filter-band', 'band'], ['filter-mode', 'mode'], ['filter-flag', {new: ['newPrefix', 'newGreek'], "
          "dupe: ['dupe']}, 'flag']]);\n"
          "document.documentElement.dataset.readyMs = Math.round(performance.now());\n</script>\n";
  }

  const ReportInput& in_;
  const ReportModel& m_;
  std::ostringstream h_;
};

}  // namespace

std::string ReportHtml(const ReportInput& input, const ReportModel& model) {
  return Page(input, model).Write();
}

}  // namespace kvaro::scorer
