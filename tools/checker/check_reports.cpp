#include "tools/checker/check_reports.h"

#include <algorithm>
#include <concepts>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>
#include <unordered_map>
#include <functional>
#include <thread>
#include <string_view>

#include "base/utc_minute.h"
#include "base/contest.h"
#include "tools/pages/html.h"
#include "tools/pages/page_frame.h"
#include "tools/program/parallel.h"
#include "tools/readers/text.h"

namespace kvaro::checker {
namespace {

using QsoLine = readers::CabrilloQsos::Line;
using pages::HtmlEscaped;

std::string Score(const std::optional<LogScore>& s) {
  return s ? std::to_string(s->score) : std::string();
}

std::string Percent(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", rate * 100.0);
  return text;
}

// A QSO line as the reports quote it.
std::string Describe(QsoLine q) {
  std::string out = MinuteText(q.minute());
  for (const std::string_view part : std::initializer_list<std::string_view>{
           " ", q.band(), " ", q.mode(), " ", q.call(), " sent ", q.sentRst(), " ", q.sentExch(),
           " received ", q.rcvdRst(), " ", q.rcvdExch()})
    out += part;
  return out;
}

// How the committee's files stand a log; as it is without them.
Standing StandingOf(const Checked& c, std::size_t i) {
  return i < c.standings.size() ? c.standings[i] : Standing{};
}

// The lines of logs [from, to) of qsos.csv; `calls` and `heads` hold each
// log's cells that every line of it repeats.
void QsosLines(const Checked& c, std::size_t from, std::size_t to,
               const std::vector<std::string>& calls, const std::vector<std::string>& heads,
               std::string& out) {
  std::size_t size = 0;
  for (std::size_t i = from; i < to; ++i)
    size += c.logs[i].log.qsos.size() * (heads[i].size() + 48);
  out.clear();
  out.reserve(size);
  char number[24];
  const auto append = [&out, &number](std::size_t n) {
    const auto [end, ec] = std::to_chars(number, number + sizeof number, n);
    out.append(number, end);
  };
  for (std::size_t i = from; i < to; ++i) {
    const readers::CabrilloQsos& qsos = c.logs[i].log.qsos;
    for (std::size_t j = 0; j < qsos.size(); ++j) {
      const Verdict& v = c.cross.verdicts[i][j];
      out += heads[i];
      append(qsos[j].line());
      out += ',';
      out += std::string_view(kStatusNames[static_cast<std::size_t>(v.status)]);
      out += ',';
      if (v.matchLog >= 0) {
        const std::size_t other = static_cast<std::size_t>(v.matchLog);
        out += calls[other];
        out += ',';
        append(v.matchLine);
      } else {
        out += ',';
      }
      out += ',';
      if (!v.corrected().empty()) out += CsvText(v.corrected());
      out += ',';
      if (!v.expected().empty()) out += CsvText(v.expected());
      out += '\n';
    }
  }
}

// qsos.csv, made a few megabytes at a time as it is written: the lines of
// millions of QSOs are never held at once. Two parts are made together, the
// second on another core.
class QsosCsv {
 public:
  explicit QsosCsv(const Checked& c) : c_(c), calls_(c.logs.size()), heads_(c.logs.size()) {
    // Each log's cells once: its callsign and file, and its callsign as a
    // matched one.
    for (std::size_t i = 0; i < c.logs.size(); ++i) {
      calls_[i] = CsvText(c.logs[i].log.callsign);
      heads_[i] = calls_[i] + ',' + CsvText(c.logs[i].file) + ',';
    }
  }

  bool operator()(std::string& text) {
    if (!header_) {
      header_ = true;
      text = "callsign,file,line,status,matched_callsign,matched_line,corrected_call,expected\n";
      return true;
    }
    if (!pending_.empty()) {
      text.swap(pending_);
      pending_.clear();
      return true;
    }
    if (next_ == c_.logs.size()) return false;
    const auto [from, middle] = Part(next_);
    const auto [middleToo, to] = Part(middle);
    next_ = to;
    std::thread other(
        [&, middle = middle, to = to] { QsosLines(c_, middle, to, calls_, heads_, pending_); });
    QsosLines(c_, from, middle, calls_, heads_, text);
    other.join();
    return true;
  }

 private:
  // The logs from `from` of about kPartLines lines, at least one.
  std::pair<std::size_t, std::size_t> Part(std::size_t from) const {
    std::size_t to = from, lines = 0;
    while (to < c_.logs.size() && (to == from || lines < kPartLines))
      lines += c_.logs[to++].log.qsos.size();
    return {from, to};
  }

  static constexpr std::size_t kPartLines = 50000;
  const Checked& c_;
  std::vector<std::string> calls_, heads_;
  bool header_ = false;
  std::size_t next_ = 0;
  std::string pending_;
};

// The entrants as the results list them: the ranked by category, then
// checked score; apart from them the checklogs, in the order of their logs,
// checked and evidence for the others but never ranked.
struct Standing {
  std::vector<std::size_t> ranked, checklogs;
};

Standing Ranking(const Checked& c) {
  Standing out;
  for (std::size_t i = 0; i < c.logs.size(); ++i)
    (c.logs[i].log.categories.Checklog() ? out.checklogs : out.ranked).push_back(i);
  const auto score = [&c](std::size_t i) {
    return c.results[i].checked ? c.results[i].checked->score : -1;
  };
  std::stable_sort(out.ranked.begin(), out.ranked.end(), [&](std::size_t a, std::size_t b) {
    if (c.logs[a].log.category != c.logs[b].log.category)
      return c.logs[a].log.category < c.logs[b].log.category;
    return score(a) > score(b);
  });
  return out;
}

std::string ResultsCsv(const Checked& c) {
  std::string out = "callsign,category,claimed_score_header,claimed_score_recomputed,qso_lines";
  for (const char* name : kStatusNames) out += std::string(",") + name;
  out += ",checked_points,multipliers,checked_score,error_rate,late,disqualified\n";
  const auto row = [&](std::size_t i, const std::string& category) {
    const Entrant& e = c.logs[i];
    const EntrantResult& r = c.results[i];
    out += CsvText(e.log.callsign) + ',' + CsvText(category) + ',' +
           (e.log.claimedScore ? std::to_string(*e.log.claimedScore) : std::string()) + ',' +
           Score(r.claimed) + ',' + std::to_string(r.lines);
    for (std::size_t count : r.counts) out += ',' + std::to_string(count);
    out += ',' + (r.checked ? std::to_string(r.checked->points) : std::string()) + ',' +
           (r.checked ? std::to_string(r.checked->multipliers) : std::string()) + ',' +
           Score(r.checked) + ',' + Percent(r.errorRate) + ',' +
           (StandingOf(c, i).late ? "yes" : "") + ',' +
           (StandingOf(c, i).disqualified ? "yes" : "") + '\n';
  };
  const Standing standing = Ranking(c);
  for (std::size_t i : standing.ranked) row(i, c.logs[i].log.category);
  for (std::size_t i : standing.checklogs) row(i, "CHECKLOG");
  return out;
}

std::string ResultsHtml(const Checked& c) {
  std::ostringstream h;
  const std::string title = std::string(kContestName) + ": checked results";
  h << pages::PageStart({title}) << "<h1>" << HtmlEscaped(title) << "</h1>\n";
  h << "<p>" << c.logs.size()
    << " logs checked. Claimed scores are recomputed from each log as filed; checked "
       "scores count the good QSOs only.</p>\n";
  const auto tableStart = [&h] {
    h << "<div class=\"wrap\"><table><thead>"
      << "<tr><th>Callsign</th><th>Claimed (header)</th><th>Claimed (recomputed)</th><th>QSO lines</th>";
    for (const char* name : kStatusNames) h << "<th>" << name << "</th>";
    h << "<th>Points</th><th>Multipliers</th><th>Checked score</th><th>Error rate %</th><th>Late</th><th>Disqualified</th></tr></thead><tbody>\n";
  };
  const auto row = [&](std::size_t i) {
    const Entrant& e = c.logs[i];
    const EntrantResult& r = c.results[i];
    h << "<tr><td>" << HtmlEscaped(e.log.callsign) << "</td><td class=\"n\">"
      << (e.log.claimedScore ? std::to_string(*e.log.claimedScore) : "") << "</td><td class=\"n\">"
      << Score(r.claimed) << "</td><td class=\"n\">" << r.lines << "</td>";
    for (std::size_t count : r.counts) h << "<td class=\"n\">" << count << "</td>";
    h << "<td class=\"n\">" << (r.checked ? std::to_string(r.checked->points) : "")
      << "</td><td class=\"n\">" << (r.checked ? std::to_string(r.checked->multipliers) : "")
      << "</td><td class=\"n\"><b>" << Score(r.checked) << "</b></td><td class=\"n\">"
      << Percent(r.errorRate) << "</td><td>" << (StandingOf(c, i).late ? "late" : "") << "</td><td>"
      << (StandingOf(c, i).disqualified ? "disqualified" : "") << "</td></tr>\n";
  };
  const Standing standing = Ranking(c);
  std::string category = "\x01";
  for (std::size_t i : standing.ranked) {
    if (c.logs[i].log.category != category) {
      if (category != "\x01") h << "</tbody></table></div>\n";
      category = c.logs[i].log.category;
      h << "<h2>" << HtmlEscaped(category.empty() ? "(no category)" : category) << "</h2>\n";
      tableStart();
    }
    row(i);
  }
  if (category != "\x01") h << "</tbody></table></div>\n";
  if (!standing.checklogs.empty()) {
    h << "<h2>Checklogs</h2>\n<p>Checked, and evidence for the other logs, but not ranked.</p>\n";
    tableStart();
    for (std::size_t i : standing.checklogs) row(i);
    h << "</tbody></table></div>\n";
  }
  h << "</body></html>\n";
  return h.str();
}

// Each line's control bytes escaped: the other logs' data in a report
// cannot drive the terminal that shows it.
std::string EscapedLines(std::string text) {
  // Most reports hold no control byte but their line ends: nothing to do.
  if (std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 32 && c != '\n') || u == 127;
      }))
    return text;
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    out += readers::ControlsEscaped(std::string_view(text).substr(pos, end - pos));
    if (end < text.size()) out += '\n';
    pos = end + 1;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

// A number of points as few digits as it needs: "2", "2.5".
std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// Each band's QSOs, points and multipliers, as filed and checked, the total
// and the multipliers lost.
std::string BandTable(const EntrantResult& r) {
  std::ostringstream t;
  char row[160];
  const char* format = "  %-6s %8s %8s %8s %8s %8s %8s\n";
  t << "\nbands (claimed, as filed, and checked, before any penalty):\n";
  std::snprintf(row, sizeof row, format, "band", "QSOs", "checked", "points", "checked", "mults",
                "checked");
  t << row;
  BandResult total;
  for (const BandResult& b : r.bands) {
    std::snprintf(row, sizeof row, format, b.band.empty() ? "?" : b.band.c_str(),
                  std::to_string(b.claimedQsos).c_str(), std::to_string(b.checkedQsos).c_str(),
                  std::to_string(b.claimedPoints).c_str(), std::to_string(b.checkedPoints).c_str(),
                  std::to_string(b.claimedMultipliers).c_str(),
                  std::to_string(b.checkedMultipliers).c_str());
    t << row;
    total.claimedQsos += b.claimedQsos;
    total.checkedQsos += b.checkedQsos;
    total.claimedPoints += b.claimedPoints;
    total.checkedPoints += b.checkedPoints;
    total.claimedMultipliers += b.claimedMultipliers;
    total.checkedMultipliers += b.checkedMultipliers;
  }
  std::snprintf(
      row, sizeof row, format, "total", std::to_string(total.claimedQsos).c_str(),
      std::to_string(total.checkedQsos).c_str(), std::to_string(total.claimedPoints).c_str(),
      std::to_string(total.checkedPoints).c_str(), std::to_string(total.claimedMultipliers).c_str(),
      std::to_string(total.checkedMultipliers).c_str());
  t << row;
  t << "multipliers lost: " << MultipliersLost(r) << "\n";
  return t.str();
}

// Text built by appending, as an ostringstream writes it, without its cost:
// a report is made for every one of thousands of entrants.
class Text {
 public:
  Text& operator<<(std::string_view s) {
    out_ += s;
    return *this;
  }
  Text& operator<<(char c) {
    out_ += c;
    return *this;
  }
  template <std::integral T>
  Text& operator<<(T n) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out_.append(digits, end);
    return *this;
  }
  std::string str() { return std::move(out_); }

 private:
  std::string out_;
};

// One entrant's uniques, busted calls and exchanges, and NILs, with what the
// other logs say, then the QSOs others lost through this log.
std::string UbnReport(const Checked& c, std::size_t i) {
  const Entrant& e = c.logs[i];
  Text r;
  r << "Log check of " << e.log.callsign << " (" << readers::ControlsEscaped(e.file) << ")\n";
  r << "Clock offset against the other logs: " << c.cross.offsetMinutes[i] << " min\n";
  if (i < c.cross.clockBlocks.size()) {
    for (const ClockBlock& b : c.cross.clockBlocks[i]) {
      r << "  lines " << e.log.qsos[b.firstQso].line() << "-" << e.log.qsos[b.lastQso].line()
        << ": clock off by " << b.offsetMinutes << " min, corrected\n";
    }
  }
  r << BandTable(c.results[i]);
  // The other log's line; a verdict of a station that sent no log has none.
  const auto line = [&c](const Verdict& v) -> std::string {
    if (v.matchLog < 0) return "no log of its own";
    const Entrant& other = c.logs[static_cast<std::size_t>(v.matchLog)];
    return other.log.callsign + " line " + std::to_string(other.log.qsos[v.matchQso].line()) +
           ": " + Describe(other.log.qsos[v.matchQso]);
  };
  for (Status status : {Status::Unique, Status::BustedCall, Status::BustedExchange, Status::Nil}) {
    r << "\n" << kStatusNames[static_cast<std::size_t>(status)] << ":\n";
    for (std::size_t j = 0; j < e.log.qsos.size(); ++j) {
      const Verdict& v = c.cross.verdicts[i][j];
      if (v.status != status) continue;
      const QsoLine q = e.log.qsos[j];
      r << "  line " << q.line() << ": " << Describe(q) << "\n";
      switch (status) {
        case Status::Unique:
          r << "    no other log holds " << q.call() << "\n";
          if (!v.possibleCalls().empty()) r << "    possibly " << Joined(v.possibleCalls()) << "\n";
          break;
        case Status::BustedCall:
          r << "    the call was " << v.corrected() << ": " << line(v) << "\n";
          break;
        case Status::BustedExchange:
          if (v.matchLog >= 0) {
            r << "    the other station's log: " << line(v) << "\n";
          } else {
            r << "    " << q.call() << " sent no log; the serials the other logs received from it "
              << "do not fit this one\n";
          }
          if (!v.expected().empty()) r << "    expected " << v.expected() << "\n";
          break;
        default:
          r << "    " << q.call() << " sent a log without this QSO\n";
      }
    }
  }
  bool ruled = false;
  for (std::size_t j = 0; j < e.log.qsos.size(); ++j) {
    const Verdict& v = c.cross.verdicts[i][j];
    if (v.ruling().empty()) continue;
    if (!ruled) r << "\nrulings (the committee's decisions on single QSOs):\n";
    ruled = true;
    r << "  line " << e.log.qsos[j].line() << ": " << Describe(e.log.qsos[j]) << "\n    ruled "
      << kStatusNames[static_cast<std::size_t>(v.status)] << " (the check said "
      << kStatusNames[static_cast<std::size_t>(v.detail->checked)] << "): " << v.ruling() << "\n";
  }
  if (!c.results[i].penalties.empty()) {
    r << "\npenalties (points taken off besides the line's own):\n";
    for (const PenaltyLine& p : c.results[i].penalties) {
      const QsoLine q = e.log.qsos[p.qso];
      r << "  line " << q.line() << " ("
        << kStatusNames[static_cast<std::size_t>(c.cross.verdicts[i][p.qso].status)]
        << "): " << Describe(q) << ": " << Decimal(p.points) << " points\n";
    }
  }
  r << "\nerrors caused (QSOs that others lost through this log):\n";
  for (const auto& [log, qso] : c.results[i].caused) {
    const Entrant& other = c.logs[log];
    r << "  " << other.log.callsign << " line " << other.log.qsos[qso].line() << " ("
      << kStatusNames[static_cast<std::size_t>(c.cross.verdicts[log][qso].status)]
      << "): " << Describe(other.log.qsos[qso]) << "\n";
  }
  return r.str();
}

// The calls without a log of their own that at least `missingMin` logs
// worked, most worked first, and whether MASTER.SCP holds them.
std::string MissingCsv(const Checked& c) {
  std::vector<std::pair<std::string, std::size_t>> missing;
  for (const auto& [call, logs] : c.cross.withoutLog) {
    if (logs >= static_cast<std::size_t>(c.missingMin)) missing.emplace_back(call, logs);
  }
  // Most worked first, then in the order of the calls.
  std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string out = "call,worked_by,in_master_scp\n";
  for (const auto& [call, logs] : missing) {
    out += CsvText(call) + ',' + std::to_string(logs) + ',' +
           (c.knownCalls ? (c.knownCalls->Holds(call) ? "yes" : "no") : "") + '\n';
  }
  return out;
}

// The logs that cost others the most QSOs, at most kMostCostly of them.
constexpr std::size_t kMostCostly = 50;
std::string MostCostlyCsv(const Checked& c) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < c.logs.size(); ++i) {
    if (!c.results[i].caused.empty()) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&c](std::size_t a, std::size_t b) {
    return c.results[a].caused.size() > c.results[b].caused.size();
  });
  if (order.size() > kMostCostly) order.resize(kMostCostly);
  std::string out = "callsign,errors_caused,nil,busted_call,busted_exchange,qso_lines\n";
  for (std::size_t i : order) {
    std::array<std::size_t, kStatuses> caused{};
    for (const auto& [log, qso] : c.results[i].caused)
      ++caused[static_cast<std::size_t>(c.cross.verdicts[log][qso].status)];
    out += CsvText(c.logs[i].log.callsign) + ',' + std::to_string(c.results[i].caused.size()) +
           ',' + std::to_string(caused[static_cast<std::size_t>(Status::Nil)]) + ',' +
           std::to_string(caused[static_cast<std::size_t>(Status::BustedCall)]) + ',' +
           std::to_string(caused[static_cast<std::size_t>(Status::BustedExchange)]) + ',' +
           std::to_string(c.results[i].lines) + '\n';
  }
  return out;
}

}  // namespace

long long MultipliersLost(const EntrantResult& r) {
  long long claimed = 0, checked = 0;
  for (const BandResult& b : r.bands) {
    claimed += b.claimedMultipliers;
    checked += b.checkedMultipliers;
  }
  return claimed - checked;
}

std::vector<std::string> ProblemLines(const Entrant& entrant) {
  std::vector<std::string> out;
  for (const readers::CabrilloProblem& p : entrant.log.problems) {
    out.push_back(entrant.file + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": " +
                  (p.error ? "error: " : "warning: ") + p.text);
  }
  if (const std::string unlisted = entrant.log.UnlistedText(); !unlisted.empty())
    out.push_back(entrant.file + ": " + unlisted);
  return out;
}

bool WriteReports(OutputFolder& folder, const Checked& c, std::string& error) {
  std::string problems;
  // Names and data of the entrants' making, escaped: no line of them can
  // pass for another.
  for (const std::string& note : c.notes) problems += readers::ControlsEscaped(note) + "\n";
  for (const std::string& ruling : c.cross.unmatchedRulings)
    problems += readers::ControlsEscaped(ruling) + "\n";
  for (const Entrant& e : c.logs) {
    for (const std::string& line : ProblemLines(e))
      problems += readers::ControlsEscaped(line) + "\n";
  }
  if (!folder.Write("qsos.csv", QsosCsv(c), error) ||
      !folder.Write("results.csv", ResultsCsv(c), error) ||
      !folder.Write("results.html", ResultsHtml(c), error) ||
      !folder.Write("errors.txt", problems, error) ||
      !folder.Write("missing.csv", MissingCsv(c), error) ||
      !folder.Write("most-costly.csv", MostCostlyCsv(c), error) ||
      !folder.MakeFolder("ubn", error)) {
    return false;
  }
  std::vector<std::string> callsigns;
  for (const Entrant& e : c.logs) callsigns.push_back(e.log.callsign);
  const std::vector<std::string> names = ReportNames(callsigns);
  // The reports are made a batch at a time and written in the order of the
  // logs: the first batch on every core, then each next batch on another
  // thread while this one writes the batch before.
  static constexpr std::size_t kBatch = 256;
  const auto make = [&c](std::size_t from, std::vector<std::string>& out) {
    out.resize(std::min(kBatch, c.logs.size() - from));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = EscapedLines(UbnReport(c, from + k));
  };
  std::vector<std::string> reports, next;
  if (!c.logs.empty()) {
    reports.resize(std::min(kBatch, c.logs.size()));
    std::atomic<std::size_t> at{0};
    program::OnEveryCore([&](std::size_t) {
      for (std::size_t k; (k = at++) < reports.size();) reports[k] = EscapedLines(UbnReport(c, k));
    });
  }
  for (std::size_t from = 0; from < c.logs.size(); from += kBatch) {
    std::jthread making;
    if (from + kBatch < c.logs.size()) making = std::jthread(make, from + kBatch, std::ref(next));
    for (std::size_t k = 0; k < reports.size(); ++k) {
      if (!folder.Write("ubn/" + names[from + k], reports[k], error)) return false;
    }
    if (making.joinable()) making.join();
    reports.swap(next);
  }
  return folder.Finish(error);
}

std::vector<std::string> ReportNames(const std::vector<std::string>& callsigns) {
  static const std::set<std::string> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1",
                                                 "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                 "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  std::vector<std::string> names;
  std::set<std::string> taken;
  std::map<std::string, std::size_t> next;  // the next number to try after a name
  for (const std::string& call : callsigns) {
    std::string name;
    for (char ch : call.substr(0, kReportNameLength)) {
      const char up = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
      name += (up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9') ? up : '_';
    }
    if (name.empty() || kDevices.count(name) != 0) name += '_';
    // A base name has no '-', so a numbered name is never another's base.
    std::string unique = name;
    for (std::size_t& n = next.try_emplace(name, 2).first->second; !taken.insert(unique).second;)
      unique = name + "-" + std::to_string(n++);
    names.push_back(unique + ".txt");
  }
  return names;
}

std::string CsvText(const std::string& text) {
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string SummaryParagraph(const Checked& c, const std::string& dir) {
  std::array<std::size_t, kStatuses> total{};
  std::size_t lines = 0;
  for (const EntrantResult& r : c.results) {
    lines += r.lines;
    for (std::size_t s = 0; s < kStatuses; ++s) total[s] += r.counts[s];
  }
  std::ostringstream out;
  out << "Checked " << c.logs.size() << " logs with " << lines << " QSO lines: ";
  for (std::size_t s = 0; s < kStatuses; ++s)
    out << (s ? ", " : "") << total[s] << " " << kStatusNames[s];
  out << ". Results in " << dir
      << "/results.html and results.csv, each line's status in qsos.csv, each entrant's "
      << "report in ubn/, the reader's problems in errors.txt";
  if (!c.notes.empty()) out << " (" << c.notes.size() << " files set aside or not read)";
  out << ".\n";
  return out.str();
}

}  // namespace kvaro::checker
