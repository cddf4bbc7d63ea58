#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "base/contest.h"
#include "tools/checker/check_reports.h"
#include "tools/checker/report_files.h"
#include "tools/pages/html.h"
#include "tools/pages/page_frame.h"

namespace kvaro::checker {
namespace {

using pages::HtmlEscaped;

std::string Score(const std::optional<LogScore>& s) {
  return s ? std::to_string(s->score) : std::string();
}

std::string Percent(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", rate * 100.0);
  return text;
}

// The entrants as the results list them: the ranked by category, then
// checked score; apart from them the checklogs, in the order of their logs,
// checked and evidence for the others but never ranked.
struct Order {
  std::vector<std::size_t> ranked, checklogs;
};

Order Ranking(const Checked& c) {
  Order out;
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

}  // namespace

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
  const Order standing = Ranking(c);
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
  const Order standing = Ranking(c);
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

}  // namespace kvaro::checker
