/*
 * Builds one standalone HTML page that reports on a replayed contest log. ReportHtml makes a
 * Report and calls Build, which runs ReadSummary, Prepare and FindChecks in that order before
 * writing any section: Prepare needs the band order taken from the summary, and FindChecks needs
 * the Qso entries and time order that Prepare fills. The plug-in's tab-separated summary gives the
 * band rows. Each contact becomes a Qso carrying its points, the reason for them, its
 * first-on-band flags and the running claimed score. The sections are then written as SVG charts
 * and tables, and as JSON arrays that the embedded pagedTable script filters and pages in the
 * browser.
 */
#include "tools/score/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "plugin/ole_date_time.h"
#include "tools/score/ascii.h"
#include "log/qso_record.h"
#include "score/points.h"
#include "tools/score/call_similarity.h"

#ifndef KVARO_VERSION
// A build that does not define the version still compiles, and the page header then shows
// "unknown".
#define KVARO_VERSION "unknown"
#endif

namespace kvaro::score {
namespace {

// One colour per band, the same on every chart and table.
constexpr const char* kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                    "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939"};
// The continent columns of the per-band table, in this order; an empty region is counted under "no
// continent" instead.
constexpr const char* kContinents[] = {"EU", "AS", "AF", "NA", "SA", "OC"};


// A text as a JSON string. Bytes outside printable ASCII, and "<" (so that
// no text can end the script), become \u escapes: a byte above 127 stands
// for the Latin-1 character of that number.
std::string Json(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Wraps the value as a valid date for FormatOleDate; the default pattern shows the date, hour and
// minute, without seconds.
std::string Time(double oleDate, const char* format = "%Y-%m-%d %H:%M") {
  return FormatOleDate({oleDate, COleDateTime::valid}, format);
}

// Which line of the points table gave a contact its points.
std::string PointsCase(const OwnStation& own, const ReplayContact& c) {
  // Tests run in this order: a Greek own station first, then a worked prefix equal to the own one,
  // then the same continent, with each case split by whether the worked station is Greek. Only the
  // text is chosen here; the number comes from ContactPoints in Prepare.
  const bool greek = IsGreekPrefix(c.prefix);
  if (own.greek) {
    if (greek) return "Greek station worked from Greece";
    return c.region == own.region ? "same continent, from Greece" : "other continent, from Greece";
  }
  // Reached only for a non-Greek own station, so "own country" here never means Greece.
  if (c.prefix == own.prefix) return "own country";
  if (c.region == own.region) return greek ? "Greek station, same continent" : "same continent";
  return greek ? "Greek station, other continent" : "other continent";
}

// One contact as the report sees it. c points into the plan's contact list, so the plan must
// outlive the Report.
struct Qso {
  const ReplayContact* c;
  std::size_t index;  // in log order
  std::size_t band;   // in the summary's band order
  int points;
  std::string why;
  // newPrefix and newGreek mark the first time this band and prefix, or this band and Greek call,
  // appear in log order; contacts without a call never set them.
  bool newPrefix = false, newGreek = false, dupe = false;
  long long scoreAfter = 0;  // the claimed score once this QSO is in, in time order
};

// One finding for one QSO: qso indexes qsos_, and kind groups the findings for the counts and the
// filter.
struct Check {
  std::size_t qso;
  std::string kind, text;
};

// Each step appends to the member vectors, so one Report builds one page.
class Report {
 public:
  // in.plan is dereferenced at once, so it must be set.
  explicit Report(const ReportInput& in) : in_(in), plan_(*in.plan) {}

  std::string Build() {
    ReadSummary();
    Prepare();
    FindChecks();
    // Sections are written in page order; Head opens <main>, and the last line of Build closes it.
    std::ostringstream h;
    Head(h);
    // Every text from the log, the file name or the options is escaped before it enters the
    // markup.
    h << "<header><h1>" << HtmlEscaped(plan_.ownCall) << " in the TRIATHLON-DX-CONTEST</h1><p class=\"meta\">Made from <b>"
      << HtmlEscaped(in_.sourceFile) << "</b> by kvaro-score " << KVARO_VERSION << " (options: <code>" << HtmlEscaped(in_.options)
      << "</code>).</p></header>\n";
    Summary(h);
    Rates(h);
    Breakdowns(h);
    Checks(h);
    QsoTable(h);
    h << "</main></body></html>\n";
    return h.str();
  }

 private:
  // The plug-in's summary: its title, its band rows in the plug-in's order,
  // the total row and the score line.
  void ReadSummary() {
    // Splits on LF and drops one trailing CR, so CRLF and LF summaries give the same lines; a
    // final newline adds no empty line, and an empty summary gives none.
    std::string_view text = in_.outcome->summary;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string line(text.substr(0, end));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      summaryLines_.push_back(line);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    for (std::size_t i = 3; i < summaryLines_.size(); ++i) {
      const std::string& line = summaryLines_[i];
      // rfind with position 0 tests only for a prefix.
      if (line.rfind("Total\t", 0) == 0 || line.rfind("Score:", 0) == 0) continue;
      bands_.push_back(line.substr(0, line.find('\t')));
    }
  }

  // Returns bands_.size() for a band the summary lacks; Prepare takes that as the signal to append
  // it.
  std::size_t BandIndex(const std::string& band) const {
    const auto it = std::find(bands_.begin(), bands_.end(), band);
    return static_cast<std::size_t>(it - bands_.begin());
  }

  void Prepare() {
    // The own station's Greek flag decides which branch of the points table applies to every
    // contact.
    const OwnStation own{plan_.ownPrefix, plan_.ownRegion, IsGreekPrefix(plan_.ownPrefix)};
    std::unordered_set<std::string> prefixes, greeks;  // band and prefix, band and call
    for (std::size_t i = 0; i < plan_.contacts.size(); ++i) {
      const ReplayContact& c = plan_.contacts[i];
      Qso q{&c, i, BandIndex(c.band), ContactPoints(own, c.prefix, c.region), PointsCase(own, c)};
      // Because BandIndex returned bands_.size(), the appended band's index equals q.band.
      if (q.band == bands_.size()) bands_.push_back(c.band);  // a band the summary has no row for
      // A contact is a dupe only where the plug-in returned 0 for it; contacts beyond the end of
      // the checks list count as not dupes.
      q.dupe = i < in_.outcome->checks.size() && in_.outcome->checks[i] == 0;
      if (!c.call.empty()) {
        // The tab keeps band and prefix apart, so band "2" with prefix "0X" cannot collide with
        // band "20" and prefix "X".
        q.newPrefix = prefixes.insert(c.band + '\t' + c.prefix).second;
        q.newGreek = IsGreekPrefix(c.prefix) && greeks.insert(c.band + '\t' + c.call).second;
      }
      qsos_.push_back(std::move(q));
    }
    // Time order, and the claimed score as it grew. The plug-in counts
    // every contact with a call, dupes too.
    byTime_.resize(qsos_.size());
    for (std::size_t i = 0; i < byTime_.size(); ++i) byTime_[i] = i;
    // By the minute, as logs write times; within a minute in log order.
    const auto minute = [this](std::size_t i) { return std::floor(qsos_[i].c->time * 1440.0 + 1e-6); };
    // stable_sort keeps log order among contacts of the same minute.
    std::stable_sort(byTime_.begin(), byTime_.end(), [&minute](std::size_t a, std::size_t b) { return minute(a) < minute(b); });
    std::unordered_set<std::string> seen;  // band and prefix, band and Greek call
    long long points = 0, multipliers = 0;
    for (std::size_t i : byTime_) {
      Qso& q = qsos_[i];
      // The plug-in counts contacts with a call only.
      if (!q.c->call.empty()) {
        points += q.points;
        // insert's bool adds 1 only the first time a band and prefix are seen in time order.
        multipliers += seen.insert(q.c->band + '\t' + q.c->prefix).second;
        // The "\tGreek\t" marker keeps Greek-call keys apart from band-and-prefix keys in the same
        // set.
        if (IsGreekPrefix(q.c->prefix)) multipliers += seen.insert(q.c->band + "\tGreek\t" + q.c->call).second;
      }
      // Contacts without a call still get the running score, so the chart has a point for each.
      // E.g. two contacts worth 3 and 2 points, each with a new prefix, give 5 × 2 = 10.
      q.scoreAfter = points * multipliers;
    }
    // The input's period takes precedence over the plan's. The end gets one day added, so the end
    // date counts as a whole day, as FindChecks also treats it.
    start_ = in_.periodStart.value_or(plan_.start);
    end_ = in_.periodEnd.value_or(plan_.end) + 1.0;
    if (!qsos_.empty()) {
      // Widens the span to whole hours around the first and last QSO so that no contact falls off
      // the axes; a first QSO at 05:40 moves a later start_ to 05:00.
      start_ = std::min(start_, std::floor(qsos_[byTime_.front()].c->time * 24) / 24);
      end_ = std::max(end_, std::ceil(qsos_[byTime_.back()].c->time * 24) / 24);
    }
  }

  void Add(std::size_t qso, const char* kind, std::string text) { checks_.push_back({qso, kind, std::move(text)}); }

  void FindChecks() {
    // The same station twice: its serial number must have grown, any other
    // exchange must be the same.
    std::unordered_map<std::string, std::vector<std::size_t>> byCall;
    // Each call's QSOs are listed in time order, so each pair compared below is consecutive in
    // time.
    for (std::size_t i : byTime_) byCall[qsos_[i].c->call].push_back(i);
    for (const auto& [call, list] : byCall) {
      for (std::size_t k = 1; k < list.size(); ++k) {
        const ReplayContact &before = *qsos_[list[k - 1]].c, &now = *qsos_[list[k]].c;
        // Both exchanges must be serial numbers, at most nine digits, for a numeric comparison; at
        // that length stol fits even a 32-bit long.
        const bool serials = IsSerialNumber(before.exchgReceived) && IsSerialNumber(now.exchgReceived);
        // E.g. 005 then 004 is flagged and 005 then 006 is not; "DL" then "DL" passes and "DL"
        // then "F" is flagged. If only one of the two is a serial, the texts are compared.
        if (serials ? std::stol(now.exchgReceived) <= std::stol(before.exchgReceived)
                    : now.exchgReceived != before.exchgReceived) {
          Add(list[k], "exchange", call + " sent " + now.exchgReceived + " after " + before.exchgReceived + " at " +
                                       Time(before.time));
        }
      }
    }
    // The serial numbers sent go up with time.
    const ReplayContact* previous = nullptr;
    for (std::size_t i : byTime_) {
      const ReplayContact& c = *qsos_[i].c;
      // A non-serial exchange is skipped without moving previous, so each serial is compared with
      // the last serial sent before it.
      if (!IsSerialNumber(c.exchgSent)) continue;
      if (previous && std::stol(c.exchgSent) <= std::stol(previous->exchgSent)) {
        Add(i, "serial", "sent " + c.exchgSent + " after " + previous->exchgSent);
      }
      previous = &c;
    }
    // Calls that no super-check-partial list holds, and calls one edit from
    // another call of the same band.
    std::unordered_map<std::string, std::unordered_map<std::string, int>> callsOfBand;  // band: call, how often logged
    for (const Qso& q : qsos_) {
      if (q.c->call.empty()) continue;
      ++callsOfBand[q.c->band][q.c->call];
      // The unknown-call check runs only when a non-empty list was given; without one, no call is
      // flagged.
      if (in_.knownCalls && !in_.knownCalls->empty() && !Known(q.c->call)) {
        Add(q.index, "unknown call", q.c->call + " is not in the super-check-partial list");
      }
    }
    // A call one edit from another of the band that was logged as often or
    // more is the likelier miscopy.
    std::map<std::pair<std::string, std::string>, std::string> nearMiss;  // (band, call): the other call
    // Each call is filed under itself and under every form with one character deleted. Calls
    // differing by one changed, added or dropped character then share a key: "K1AB" and "K1AC"
    // both give "K1A", and "K1AB" filed as itself meets "K1ABC" with its C dropped. So only calls
    // within a bucket go to OneEditApart.
    for (const auto& [band, calls] : callsOfBand) {
      std::unordered_map<std::string, std::vector<const std::pair<const std::string, int>*>> variants;
      for (const auto& entry : calls) {
        const std::string& call = entry.first;
        for (std::size_t k = 0; k < call.size(); ++k) variants[call.substr(0, k) + call.substr(k + 1)].push_back(&entry);
        variants[call].push_back(&entry);
      }
      for (const auto& [variant, list] : variants) {
        for (const auto* a : list) {
          for (const auto* b : list) {
            // The >= test points from the call logged fewer or equally many times to the other, so
            // equally frequent calls flag each other. emplace keeps the first other call found for
            // a pair, and a pair met again in another bucket is ignored.
            if (a != b && b->second >= a->second && OneEditApart(a->first, b->first)) {
              nearMiss.emplace(std::pair{band, a->first}, b->first);
            }
          }
        }
      }
    }
    // Every QSO with a flagged call gets its own finding, so a call logged three times gives
    // three.
    for (const Qso& q : qsos_) {
      const auto it = nearMiss.find({q.c->band, q.c->call});
      if (it != nearMiss.end()) Add(q.index, "near miss", q.c->call + " is one edit from " + it->second + " on this band");
      // Runs only when periodStart is given, and then reads periodEnd too, so both must be set
      // together. The bound is the same whole-day end that Prepare uses.
      if (in_.periodStart && (q.c->time < *in_.periodStart || q.c->time >= *in_.periodEnd + 1.0)) {
        Add(q.index, "outside the period", "logged at " + Time(q.c->time));
      }
    }
    // Orders the findings by QSO index, that is, in log order; std::sort is not stable, so
    // findings on one QSO keep no set order.
    std::sort(checks_.begin(), checks_.end(), [](const Check& a, const Check& b) { return a.qso < b.qso; });
  }

  // E.g. "SV/DL1ABC/P" splits into "SV", "DL1ABC" and "P", and "DL1ABC" is looked up; of parts of
  // equal length the first wins.
  bool Known(const std::string& call) const {
    if (in_.knownCalls->count(call)) return true;
    // A portable call: its longest part is the station's own call.
    std::string longest;
    std::size_t from = 0;
    // Running until from passes the end handles a call without a slash and a call ending in "/" in
    // the same loop.
    for (std::size_t slash; from <= call.size(); from = slash + 1) {
      slash = std::min(call.find('/', from), call.size());
      if (slash - from > longest.size()) longest = call.substr(from, slash - from);
    }
    return in_.knownCalls->count(longest) > 0;
  }

  // Writes the head with inline CSS and the shared pagedTable script, and opens <body> and <main>.
  void Head(std::ostringstream& h) const {
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>"
      << HtmlEscaped(plan_.ownCall) << " - TRIATHLON-DX-CONTEST report</title><style>\n"
      << "body{font-family:system-ui,-apple-system,Segoe UI,sans-serif;margin:0;color:#1d2733;background:#f6f8fb}"
         "header,main{max-width:1200px;margin:0 auto;padding:0 16px}h1{font-size:1.6em;margin:.8em 0 .2em}"
         ".meta{color:#5a6675;margin:0 0 1em}section{background:#fff;border-radius:8px;padding:12px 16px;margin:0 0 16px;"
         "box-shadow:0 1px 3px rgba(0,0,0,.08)}h2{font-size:1.2em;margin:.2em 0 .6em}"
         ".wrap{overflow-x:auto}table{border-collapse:collapse;font-size:.92em}th,td{padding:3px 8px;"
         "border-bottom:1px solid #e4e8ee;text-align:left;white-space:nowrap}td.n,th.n{text-align:right;"
         "font-variant-numeric:tabular-nums}th{background:#eef2f7}.score{font-size:1.3em;margin:.6em 0}"
         ".swatch{display:inline-block;width:.8em;height:.8em;border-radius:2px;margin-right:.35em;vertical-align:-.05em}"
         ".legend span{margin-right:1em;white-space:nowrap}.facts{display:flex;flex-wrap:wrap;gap:8px 24px}"
         ".facts div{min-width:10em}.facts b{display:block;font-size:1.3em}svg{width:100%;height:auto;display:block}"
         "svg text{font-size:11px;fill:#1d2733}.filters{display:flex;flex-wrap:wrap;gap:8px;margin:0 0 8px}"
         ".filters input,.filters select,.filters button{font:inherit;padding:3px 6px}.yes{color:#1a7f37;font-weight:600}"
         ".dupe{color:#b42318;font-weight:600}@media(max-width:600px){h1{font-size:1.25em}th,td{padding:2px 5px}"
         ".chart svg{min-width:640px}}\n"
         "</style>\n"
         // Errors of the page's own script stay visible in its markup.
         "<script>addEventListener('error',function(e){var d=document.documentElement;"
         "d.setAttribute('data-errors',(d.getAttribute('data-errors')||'')+e.message+';')});</script>\n"
         "<script>"
      << kPagedTableScript << "</script>\n</head><body>\n<main>\n";
  }

  // Bands past the twelfth reuse colours from the start: band 12 gets band 0's colour.
  std::string Swatch(std::size_t band) const {
    return std::string("<span class=\"swatch\" style=\"background:") + kPalette[band % std::size(kPalette)] + "\"></span>";
  }

  void Legend(std::ostringstream& h) const {
    h << "<p class=\"legend\">";
    for (std::size_t b = 0; b < bands_.size(); ++b) h << "<span>" << Swatch(b) << HtmlEscaped(bands_[b]) << "</span>";
    h << "</p>\n";
  }

  void Summary(std::ostringstream& h) const {
    h << "<section id=\"summary\"><h2>The summary as the plug-in returns it</h2>";
    // The title paragraph needs two lines; a shorter summary has none.
    if (summaryLines_.size() >= 2) {
      h << "<p>" << HtmlEscaped(summaryLines_[0]) << "<br>" << HtmlEscaped(summaryLines_[1]) << "</p>";
    }
    h << "<div class=\"wrap\"><table id=\"summary-table\">";
    for (std::size_t i = 2; i < summaryLines_.size(); ++i) {
      const std::string& line = summaryLines_[i];
      if (line.rfind("Score:", 0) == 0) continue;
      const bool headRow = i == 2;
      h << "<tr>";
      std::size_t from = 0;
      // Splits on tabs, including a last cell after a final tab: "a\tb" gives "a" and "b", and
      // "a\t" gives "a" and an empty cell.
      for (std::size_t col = 0; from <= line.size(); ++col) {
        const std::size_t tab = std::min(line.find('\t', from), line.size());
        std::string cell = line.substr(from, tab - from);
        // Only one leading blank is dropped from each cell.
        if (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
        const char* tag = headRow ? "th" : "td";
        // Every column except the first is right-aligned as a number.
        h << '<' << tag << (col ? " class=\"n\"" : "") << '>';
        // Band names here are the ones ReadSummary took from these same rows, so each one has an
        // index.
        if (col == 0 && !headRow && cell != "Total") h << Swatch(BandIndex(cell));
        h << HtmlEscaped(cell) << "</" << tag << '>';
        from = tab + 1;
      }
      h << "</tr>";
    }
    h << "</table></div>";
    // The score is read from the last line; if that line does not match the four-number pattern,
    // no score paragraph is written.
    const std::string& score = summaryLines_.empty() ? std::string() : summaryLines_.back();
    long long points = 0, dxcc = 0, greek = 0, total = 0;
    // E.g. "Score: 120*(15+3) = 2160" gives 120 points, 15 prefixes, 3 Greek stations and a total
    // of 2160.
    if (std::sscanf(score.c_str(), "Score: %lld*(%lld+%lld) = %lld", &points, &dxcc, &greek, &total) == 4) {
      h << "<p class=\"score\">Claimed score <b id=\"claimed-score\">" << total << "</b> = " << points
        << " points &times; (" << dxcc << " prefixes per band + " << greek << " Greek stations per band)</p>"
        << "<p>Each contact earns 1 to 6 points (the table below says why); the multiplier counts the distinct "
           "prefixes on each band and the distinct Greek stations on each band.</p>";
    }
    h << "</section>\n";
  }

  // QSOs per hour per band as stacked bars, and the claimed score over time.
  void Rates(std::ostringstream& h) const {
    // One bar per hour of the span, and at least one; a 48-hour span gives 48 bars.
    const int hours = std::max(1, static_cast<int>(std::lround((end_ - start_) * 24)));
    std::vector<std::vector<int>> perHour(static_cast<std::size_t>(hours), std::vector<int>(bands_.size()));
    for (const Qso& q : qsos_) {
      // Clamping keeps a QSO at the very edge of the span in the first or last bar instead of out
      // of range.
      const int hour = std::clamp(static_cast<int>((q.c->time - start_) * 24), 0, hours - 1);
      ++perHour[static_cast<std::size_t>(hour)][q.band];
    }
    // most starts at 1, so an empty log never divides by zero.
    int most = 1;
    for (const auto& row : perHour) {
      int sum = 0;
      for (int n : row) sum += n;
      most = std::max(most, sum);
    }
    const int left = 72, top = 12, plotW = 900, plotH = 240, width = left + plotW + 16, height = top + plotH + 44;
    const double barW = static_cast<double>(plotW) / hours;
    h << "<section id=\"rates\"><h2>Rates</h2>";
    Legend(h);
    h << "<div class=\"wrap chart\"><svg id=\"rate-chart\" viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" aria-label=\"QSOs per hour per band\">";
    // Aims at about five gridlines: step is a fifth of the busiest hour, rounded up, and most is
    // rounded up to a multiple of step. A busiest hour of 23 gives step 5 and a top line at 25.
    const int step = std::max(1, (most + 4) / 5);
    most = (most + step - 1) / step * step;  // the top line has a label
    for (int y = 0; y <= most; y += step) {
      // SVG y grows downward, so a count of 0 sits at the bottom of the plot.
      const double py = top + plotH - static_cast<double>(y) / most * plotH;
      h << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << py << "\" y2=\"" << py
        << "\" stroke=\"#e4e8ee\"/><text x=\"" << left - 6 << "\" y=\"" << py + 4 << "\" text-anchor=\"end\">" << y
        << "</text>";
    }
    for (int hr = 0; hr < hours; ++hr) {
      // Bars stack upward from the axis in band order, and bands with no QSOs leave no gap.
      double y = top + plotH;
      for (std::size_t b = 0; b < bands_.size(); ++b) {
        const int n = perHour[static_cast<std::size_t>(hr)][b];
        if (n == 0) continue;
        const double barH = static_cast<double>(n) / most * plotH;
        y -= barH;
        h << "<rect class=\"bar\" data-hour=\"" << hr << "\" data-band=\"" << HtmlEscaped(bands_[b]) << "\" data-count=\"" << n
          << "\" x=\"" << left + hr * barW + 1 << "\" y=\"" << y << "\" width=\"" << std::max(1.0, barW - 2)
          << "\" height=\"" << barH << "\" fill=\"" << kPalette[b % std::size(kPalette)] << "\"><title>"
          << HtmlEscaped(bands_[b]) << ": " << n << " QSOs</title></rect>";
      }
      // A time label every six hours, placed at the bar's left edge.
      if (hr % 6 == 0) {
        h << "<text x=\"" << left + hr * barW << "\" y=\"" << top + plotH + 16 << "\">"
          << Time(start_ + hr / 24.0, "%d %H:%M") << "</text>";
      }
    }
    h << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6 << "\" text-anchor=\"middle\">hour of the contest (UTC)"
      << "</text><text transform=\"translate(14," << top + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
      << "QSOs per hour</text></svg></div>";

    // The claimed score as it grew.
    long long best = 1;
    // best stays at least 1, so a log whose score never grows still scales without dividing by
    // zero.
    for (const Qso& q : qsos_) best = std::max(best, q.scoreAfter);
    // The line starts from a score of zero at the left edge of the span.
    h << "<h2>Claimed score over time</h2><div class=\"wrap chart\"><svg id=\"score-chart\" viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" aria-label=\"claimed score over time\"><polyline fill=\"none\" stroke=\"#1d2733\" "
         "stroke-width=\"2\" points=\""
      << left << ',' << top + plotH;
    // Thins long logs: stride is the count divided by 2000 and rounded down, so 5000 QSOs draw
    // every second one (2500 points), always with the last so the line ends at the final score.
    const std::size_t stride = std::max<std::size_t>(1, byTime_.size() / 2000);
    for (std::size_t k = 0; k < byTime_.size(); ++k) {
      if (k % stride != 0 && k + 1 != byTime_.size()) continue;
      const Qso& q = qsos_[byTime_[k]];
      h << ' ' << left + (q.c->time - start_) / (end_ - start_) * plotW << ','
        << top + plotH - static_cast<double>(q.scoreAfter) / best * plotH;
    }
    h << "\"/>";
    for (int i = 0; i <= 4; ++i) {
      const double py = top + plotH - i / 4.0 * plotH;
      // The labels mark quarters of best, by integer division.
      h << "<text x=\"" << left - 6 << "\" y=\"" << py + 4 << "\" text-anchor=\"end\">" << best * i / 4 << "</text>";
    }
    h << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
      << "\" text-anchor=\"middle\">time of the contest (UTC)</text><text transform=\"translate(14," << top + plotH / 2
      << ") rotate(-90)\" text-anchor=\"middle\">score</text></svg></div>";

    // The best 10 and 60 minutes, and the time on and off the air.
    std::vector<double> minutes;
    // Times in minutes, in time order, for the window and gap scans.
    for (std::size_t i : byTime_) minutes.push_back(qsos_[i].c->time * 1440.0);
    // Two-pointer scan: a advances until minutes[b] − minutes[a] is under length. QSOs at 0, 4, 9
    // and 10 minutes give 3 for ten minutes, because 10 − 0 is not under 10. An empty log gives 0
    // and leaves from at 0.
    const auto bestWindow = [&minutes](double length, double& from) {
      std::size_t bestCount = 0;
      for (std::size_t a = 0, b = 0; b < minutes.size(); ++b) {
        while (minutes[b] - minutes[a] >= length) ++a;
        if (b - a + 1 > bestCount) {
          bestCount = b - a + 1;
          from = minutes[a];
        }
      }
      return bestCount;
    };
    double from10 = 0, from60 = 0;
    const std::size_t best10 = bestWindow(10, from10), best60 = bestWindow(60, from60);
    double off = 0;
    int breaks = 0;
    // A gap of 30 minutes or more counts whole as off-time; shorter pauses stay in the on-time.
    for (std::size_t k = 1; k < minutes.size(); ++k) {
      if (minutes[k] - minutes[k - 1] >= 30) {
        off += minutes[k] - minutes[k - 1];
        ++breaks;
      }
    }
    const double span = minutes.empty() ? 0 : minutes.back() - minutes.front();
    const auto duration = [](double m) {
      char text[32];
      // Truncates to whole minutes: 90.7 gives "1 h 30 min".
      std::snprintf(text, sizeof text, "%d h %02d min", static_cast<int>(m) / 60, static_cast<int>(m) % 60);
      return std::string(text);
    };
    // best10 × 6 scales ten minutes to an hourly rate.
    h << "<div class=\"facts\"><div>Best 10 minutes<b id=\"best-10\">" << best10 << " QSOs</b>from "
      << Time(from10 / 1440.0, "%H:%M") << " (" << best10 * 6 << " per hour)</div><div>Best 60 minutes<b id=\"best-60\">"
      << best60 << " QSOs</b>from " << Time(from60 / 1440.0, "%H:%M") << "</div><div>On-time<b id=\"on-time\">"
      << duration(span - off) << "</b>from the first QSO to the last</div><div>Off-time<b id=\"off-time\">"
      << duration(off) << "</b>" << breaks << (breaks == 1 ? " break" : " breaks") << " of 30 minutes or more</div>"
      << "</div></section>\n";
  }

  void Breakdowns(std::ostringstream& h) const {
    // One row per band, indexed like bands_; Prepare appended every band missing from the summary,
    // so each q.band is in range.
    struct Row {
      std::map<std::string, int> continents;
      std::set<std::string> prefixes, greekStations;
      int greekQsos = 0, cw = 0, ssb = 0, rtty = 0, other = 0;
    };
    std::vector<Row> rows(bands_.size());
    for (const Qso& q : qsos_) {
      Row& r = rows[q.band];
      const ReplayContact& c = *q.c;
      // An empty region is filed under "?" for the no-continent column.
      ++r.continents[c.region.empty() ? "?" : c.region];
      // Prefixes count only contacts with a call, as the multiplier does; the Greek counts take
      // any contact with a Greek prefix.
      if (!c.call.empty()) r.prefixes.insert(c.prefix);
      if (IsGreekPrefix(c.prefix)) {
        ++r.greekQsos;
        r.greekStations.insert(c.call);
      }
      (c.mode == "CW" ? r.cw : c.mode == "SSB" ? r.ssb : c.mode == "RTTY" ? r.rtty : r.other)++;
    }
    h << "<section id=\"breakdowns\"><h2>Per band</h2><div class=\"wrap\"><table id=\"breakdown-table\"><tr>"
         "<th>Band</th>";
    for (const char* c : kContinents) h << "<th class=\"n\">" << c << "</th>";
    h << "<th class=\"n\">no continent</th><th class=\"n\">Prefixes</th><th class=\"n\">Greek QSOs</th>"
         "<th class=\"n\">Greek stations</th><th class=\"n\">CW</th><th class=\"n\">SSB</th><th class=\"n\">RTTY</th>"
         "<th class=\"n\">other modes</th></tr>";
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      const Row& r = rows[b];
      h << "<tr><td>" << Swatch(b) << HtmlEscaped(bands_[b]) << "</td>";
      for (const char* c : kContinents) {
        const auto it = r.continents.find(c);
        h << "<td class=\"n\">" << (it == r.continents.end() ? 0 : it->second) << "</td>";
      }
      const auto unknown = r.continents.find("?");
      h << "<td class=\"n\">" << (unknown == r.continents.end() ? 0 : unknown->second) << "</td><td class=\"n\">"
        << r.prefixes.size() << "</td><td class=\"n\">" << r.greekQsos << "</td><td class=\"n\">"
        << r.greekStations.size() << "</td><td class=\"n\">" << r.cw << "</td><td class=\"n\">" << r.ssb
        << "</td><td class=\"n\">" << r.rtty << "</td><td class=\"n\">" << r.other << "</td></tr>";
    }
    h << "</table></div></section>\n";
  }

  void Checks(std::ostringstream& h) const {
    h << "<section id=\"checks\"><h2>Checks before sending</h2><p>Each may cost points when the organisers check the "
         "log: look at the QSO and correct the log where it is wrong.</p>";
    // The "nothing" line appears only when there are neither findings nor reader warnings.
    if (checks_.empty() && in_.readerWarnings.empty()) h << "<p id=\"no-checks\">Nothing to look at.</p>";
    if (!checks_.empty()) {
      // A std::map, so the counts and the filter options come in alphabetical order of kind.
      std::map<std::string, int> kinds;
      for (const Check& c : checks_) ++kinds[c.kind];
      h << "<p id=\"check-counts\">";
      for (const auto& [kind, n] : kinds) h << "<span data-kind=\"" << HtmlEscaped(kind) << "\" data-count=\"" << n << "\">" << n << ' ' << HtmlEscaped(kind) << "</span>; ";
      h << "</p><div class=\"filters\"><select id=\"check-kind\" aria-label=\"check\"><option value=\"\">every check</option>";
      for (const auto& [kind, n] : kinds) h << "<option>" << HtmlEscaped(kind) << "</option>";
      h << "</select><button id=\"check-prev\">&lsaquo; earlier</button><button id=\"check-next\">later &rsaquo;</button>"
           "<span id=\"checks-shown\"></span></div><div class=\"wrap\"><table id=\"checks-table\"><thead><tr><th>Time</th>"
           "<th>Band</th><th>Mode</th><th>Call</th><th>Check</th><th>What</th></tr></thead><tbody></tbody></table></div>"
           "<script>\nconst CHECKS=[";
      // Each finding becomes a six-element row: time, band, mode, call, kind and text. The kind
      // filter compares column 4, and the script draws any row whose length is not 11 as plain
      // cells.
      for (std::size_t i = 0; i < checks_.size(); ++i) {
        const Check& c = checks_[i];
        const ReplayContact& q = *qsos_[c.qso].c;
        h << (i ? ",\n[" : "[") << Json(Time(q.time)) << ',' << Json(q.band) << ',' << Json(q.mode) << ','
          << Json(q.call) << ',' << Json(c.kind) << ',' << Json(c.text) << ']';
      }
      // Pages of 100 findings.
      h << "];\npagedTable(CHECKS, 'checks-table', 'checks-shown', 'check-prev', 'check-next', 100, [['check-kind', 4]]);\n"
           "</script>";
    }
    if (!in_.readerWarnings.empty()) {
      h << "<h3>What the Cabrillo reader noticed</h3><ul id=\"reader-warnings\">";
      for (const std::string& w : in_.readerWarnings) h << "<li>" << HtmlEscaped(w) << "</li>";
      h << "</ul>";
    }
    h << "</section>\n";
  }

  // Every QSO, in log order, as data for the table that the page's script
  // filters and pages.
  void QsoTable(std::ostringstream& h) const {
    h << "<section id=\"qsos\"><h2>Every QSO</h2><div class=\"filters\">"
         "<input id=\"filter-call\" placeholder=\"call\" aria-label=\"call\">"
         "<select id=\"filter-band\" aria-label=\"band\"><option value=\"\">all bands</option>";
    for (const std::string& b : bands_) h << "<option>" << HtmlEscaped(b) << "</option>";
    h << "</select><select id=\"filter-mode\" aria-label=\"mode\"><option value=\"\">all modes</option>";
    // A std::set, so the mode options are sorted and listed once each.
    std::set<std::string> modes;
    for (const Qso& q : qsos_) modes.insert(q.c->mode);
    for (const std::string& m : modes) h << "<option>" << HtmlEscaped(m) << "</option>";
    h << "</select><select id=\"filter-flag\" aria-label=\"which\"><option value=\"\">every QSO</option>"
         "<option value=\"new\">new prefix or Greek station</option><option value=\"dupe\">dupes</option></select>"
         "<button id=\"prev\">&lsaquo; earlier</button><button id=\"next\">later &rsaquo;</button>"
         "<span id=\"shown\"></span></div><div class=\"wrap\"><table id=\"qso-table\"><thead><tr><th>Time</th>"
         "<th>Band</th><th>Mode</th><th>Call</th><th>Country</th><th>Continent</th><th class=\"n\">Points</th>"
         "<th>Why</th><th>New prefix</th><th>New Greek station</th><th>Dupe</th></tr></thead><tbody></tbody></table>"
         "</div></section>\n<script>\nconst QSOS=[";
    // Each QSO becomes an 11-element row. The script recognises QSO rows by that length and reads
    // the flags at positions 8, 9 and 10, so this order must match its column layout.
    for (std::size_t i = 0; i < qsos_.size(); ++i) {
      const Qso& q = qsos_[i];
      const ReplayContact& c = *q.c;
      h << (i ? ",\n[" : "[") << Json(Time(c.time)) << ',' << Json(c.band) << ',' << Json(c.mode) << ','
        << Json(c.call) << ',' << Json(in_.countries->Name(c.prefix)) << ',' << Json(c.region) << ',' << q.points
        << ',' << Json(q.why) << ',' << (q.newPrefix ? 1 : 0) << ',' << (q.newGreek ? 1 : 0) << ','
        << (q.dupe ? 1 : 0) << ']';
    }
    // The call filter upper-cases its input and looks for it within column 3. The flag filter has
    // column −1 because it reads the flag columns itself. readyMs records when the page's script
    // finished.
    h << "];\npagedTable(QSOS, 'qso-table', 'shown', 'prev', 'next', 200, [['filter-call', 3, 'contains'], "
         "['filter-band', 1], ['filter-mode', 2], ['filter-flag', -1, 'flag']]);\n"
         "document.documentElement.dataset.readyMs = Math.round(performance.now());\n</script>\n";
  }

  // Pages of a long table, filtered by the page's inputs: each filter is
  // [input id, column, how] (equal to the column, containing it, or the QSO
  // table's flags).
  static constexpr const char* kPagedTableScript = R"JS(
function pagedTable(rows, tableId, shownId, prevId, nextId, page, filters) {
  const body = document.querySelector('#' + tableId + ' tbody');
  const shown = document.getElementById(shownId);
  const flagColumns = { yes: [8, 9], dupe: [10] };
  let kept = rows, first = 0;
  function cell(text, cls) {
    const td = document.createElement('td');
    if (cls) td.className = cls;
    td.textContent = text;
    return td;
  }
  function row(q) {
    const tr = document.createElement('tr');
    if (q.length === 11) {
      tr.append(cell(q[0]), cell(q[1]), cell(q[2]), cell(q[3]), cell(q[4]), cell(q[5]), cell(q[6], 'n'), cell(q[7]),
                cell(q[8] ? 'yes' : '', 'yes'), cell(q[9] ? 'yes' : '', 'yes'), cell(q[10] ? 'dupe' : '', 'dupe'));
    } else {
      tr.dataset.kind = q[4];
      for (const text of q) tr.append(cell(text));
    }
    return tr;
  }
  function render() {
    const fragment = document.createDocumentFragment();
    for (const q of kept.slice(first, first + page)) fragment.append(row(q));
    body.replaceChildren(fragment);
    shown.textContent = kept.length ? (first + 1) + '-' + Math.min(first + page, kept.length) + ' of ' + kept.length
                                    : 'none';
    shown.dataset.count = kept.length;
  }
  function filter() {
    const tests = filters.map(([id, column, how]) => {
      const value = document.getElementById(id).value.trim();
      if (!value) return null;
      if (how === 'contains') return q => q[column].includes(value.toUpperCase());
      if (how === 'flag') return q => (value === 'dupe' ? q[10] : q[8] || q[9]);
      return q => q[column] === value;
    }).filter(Boolean);
    kept = tests.length ? rows.filter(q => tests.every(t => t(q))) : rows;
    first = 0;
    render();
  }
  for (const [id] of filters) document.getElementById(id).addEventListener('input', filter);
  document.getElementById(prevId).addEventListener('click', () => { first = Math.max(0, first - page); render(); });
  document.getElementById(nextId).addEventListener('click', () => {
    if (first + page < kept.length) first += page;
    render();
  });
  render();
}
)JS";

  // References, not copies: the ReportInput and its plan must outlive the Report.
  const ReportInput& in_;
  const ReplayPlan& plan_;
  // bands_ starts with the summary's band rows and gains any band found only in the contacts.
  std::vector<std::string> summaryLines_, bands_;
  std::vector<Qso> qsos_;
  // Indices into qsos_ in minute order, with ties in log order.
  std::vector<std::size_t> byTime_;
  std::vector<Check> checks_;
  // The charted span as OLE dates, widened to whole hours around the QSOs.
  double start_ = 0, end_ = 0;
};

}  // namespace

// A fresh Report on each call, so each page starts from empty state.
std::string ReportHtml(const ReportInput& input) { return Report(input).Build(); }

}  // namespace kvaro::score
