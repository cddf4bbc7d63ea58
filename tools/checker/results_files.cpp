/*
 * Turns the checked logs into the published outputs: a CSV of every entrant's counts, a standings
 * CSV and an HTML results page, plus CSV reports of standings changes, missing calls and the most
 * costly logs. Ranking splits the logs into ranked entrants and checklogs, and orders the ranked
 * ones by category and checked score. MakeStandings builds on that order: it assigns places, moves
 * late and evidence-only logs among the checklogs, and holds disqualified entrants to the end of
 * their category. StandingsCsv and ResultsHtml both render that one Standings value.
 * StandingsChanges reads two standings.csv texts back by column name.
 */
#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <optional>
#include <sstream>

#include "base/contest.h"
#include "tools/checker/check_reports.h"
#include "tools/checker/report_files.h"
#include "tools/checker/rulings.h"
#include "tools/pages/html.h"
#include "tools/pages/page_frame.h"

namespace kvaro::checker {
namespace {

using pages::HtmlEscaped;

// An entrant with no score of that kind gets an empty cell, not zero.
std::string Score(const std::optional<LogScore>& s) {
  return s ? std::to_string(s->score) : std::string();
}

// One decimal, as a percentage with no sign: a rate of 0.125 gives "12.5".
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

// The sort is stable, so entrants of one category with equal scores keep the order of their logs.
Order Ranking(const Checked& c) {
  Order out;
  for (std::size_t i = 0; i < c.logs.size(); ++i)
    (c.logs[i].log.categories.Checklog() ? out.checklogs : out.ranked).push_back(i);
  // A log without a checked score ranks as -1, below any checked score of zero or more, so it
  // comes last in its category.
  const auto score = [&c](std::size_t i) {
    return c.results[i].checked ? c.results[i].checked->score : -1;
  };
  std::stable_sort(out.ranked.begin(), out.ranked.end(), [&](std::size_t a, std::size_t b) {
    // Categories compare as plain strings, so an empty category sorts first.
    if (c.logs[a].log.category != c.logs[b].log.category)
      return c.logs[a].log.category < c.logs[b].log.category;
    return score(a) > score(b);
  });
  return out;
}

}  // namespace

// The ranked rows come first, in Ranking's order under their own category, then the checklogs
// under CHECKLOG. Each row writes r.counts in its own order under the kStatusNames columns, so the
// two must line up one to one.
std::string ResultsCsv(const Checked& c) {
  std::string out = "callsign,category,claimed_score_header,claimed_score_recomputed,qso_lines";
  for (const char* name : kStatusNames) out += std::string(",") + name;
  out += ",checked_points,multipliers,checked_score,error_rate,late,disqualified\n";
  const auto row = [&](std::size_t i, const std::string& category) {
    const Entrant& e = c.logs[i];
    const EntrantResult& r = c.results[i];
    // An absent header claim gives an empty cell; the recomputed claim comes from r.claimed.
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

namespace {

// One line of the published results.
struct StandingRow {
  std::size_t log = 0;
  std::optional<std::size_t> place;  // none: disqualified, or a checklog
  std::string note;                  // "disqualified"; a checklog's "late", "evidence only"
  std::size_t qsos = 0;              // the QSOs that stood
};

// The results as they are published: every category with its entrants in
// the order of their checked scores and their places (equal scores share
// one, and the next place counts them: 1, 2, 2, 4), the disqualified after
// them without a place; then the checklogs (by their CATEGORY, the
// committee's --do-not-check, or late) by callsign.
struct Standings {
  std::vector<std::pair<std::string, std::vector<StandingRow>>> categories;
  std::vector<StandingRow> checklogs;
};

Standings MakeStandings(const Checked& c) {
  // The QSOs that stood are the checked QSOs, summed over every band of the entrant.
  const auto qsos = [&c](std::size_t i) {
    std::size_t n = 0;
    for (const BandResult& b : c.results[i].bands) n += b.checkedQsos;
    return n;
  };
  const auto score = [&c](std::size_t i) {
    return c.results[i].checked ? c.results[i].checked->score : -1;
  };
  Standings out;
  // Ranking groups each category into one contiguous run, so a change of category name below marks
  // the start of the next one. The checklogs start from Ranking's and gain the ranked logs that
  // are late or evidence-only.
  const Order order = Ranking(c);
  std::vector<std::size_t> checklogs = order.checklogs;
  std::vector<StandingRow> disqualified;
  // The disqualified of the current category wait here and are appended after its placed rows when
  // it closes, so they follow every placed entrant whatever their score.
  const auto closeCategory = [&] {
    if (out.categories.empty()) return;
    auto& rows = out.categories.back().second;
    rows.insert(rows.end(), disqualified.begin(), disqualified.end());
    disqualified.clear();
  };
  std::size_t seen = 0;  // entrants placed in the category so far
  for (std::size_t i : order.ranked) {
    const Standing standing = StandingOf(c, i);
    // A late or evidence-only log leaves before its category is opened, so a category whose
    // entrants are all late or evidence-only gets no heading at all.
    if (standing.late || standing.evidenceOnly) {
      checklogs.push_back(i);
      continue;
    }
    if (out.categories.empty() || out.categories.back().first != c.logs[i].log.category) {
      closeCategory();
      out.categories.push_back({c.logs[i].log.category, {}});
      seen = 0;
    }
    // A disqualified entrant has already opened its category above, so a category of only
    // disqualified entrants is listed with no places.
    StandingRow row{i, std::nullopt, {}, qsos(i)};
    if (standing.disqualified) {
      row.note = "disqualified";
      disqualified.push_back(row);
      continue;
    }
    auto& rows = out.categories.back().second;
    ++seen;
    // Disqualified rows are not yet in `rows`, so rows.back() is the previous placed entrant. An
    // equal score copies its place while `seen` still counts it: scores 500, 400, 400, 300 give
    // seen 1, 2, 3, 4 and places 1, 2, 2, 4.
    row.place = !rows.empty() && score(rows.back().log) == score(i) ? rows.back().place : seen;
    rows.push_back(row);
  }
  // Closes the last category; without this call its disqualified entrants would be dropped.
  closeCategory();
  // The checklogs by category and those moved here from the ranking end up in one list by
  // callsign.
  std::sort(checklogs.begin(), checklogs.end(), [&c](std::size_t a, std::size_t b) {
    return c.logs[a].log.callsign < c.logs[b].log.callsign;
  });
  for (std::size_t i : checklogs) {
    const Standing standing = StandingOf(c, i);
    // A log that is both late and evidence-only is noted as late; a checklog by category with
    // neither gets an empty note.
    out.checklogs.push_back({i, std::nullopt,
                             standing.late           ? "late"
                             : standing.evidenceOnly ? "evidence only"
                                                     : "",
                             qsos(i)});
  }
  return out;
}

// Entrants with an empty category are grouped and titled under this placeholder.
std::string CategoryTitle(const std::string& category) {
  return category.empty() ? "(no category)" : category;
}

}  // namespace

// Each row holds the category title, the place (empty for the disqualified and checklogs), the
// scores, the QSOs that stood and the note. StandingsByCall reads this layout back, finding its
// columns by header name.
std::string StandingsCsv(const Checked& c) {
  std::string out =
      "category,place,callsign,claimed_score,checked_score,qsos,multipliers,error_rate,note,"
      "soapbox\n";
  const auto row = [&](const std::string& category, const StandingRow& r) {
    const Entrant& e = c.logs[r.log];
    const EntrantResult& result = c.results[r.log];
    out += CsvText(category) + ',' + (r.place ? std::to_string(*r.place) : std::string()) + ',' +
           CsvText(e.log.callsign) + ',' + Score(result.claimed) + ',' + Score(result.checked) +
           ',' + std::to_string(r.qsos) + ',' +
           (result.checked ? std::to_string(result.checked->multipliers) : std::string()) + ',' +
           Percent(result.errorRate) + ',' + CsvText(r.note) + ',' + CsvText(e.log.soapbox) + '\n';
  };
  const Standings standings = MakeStandings(c);
  for (const auto& [category, rows] : standings.categories)
    for (const StandingRow& r : rows) row(CategoryTitle(category), r);
  for (const StandingRow& r : standings.checklogs) row("CHECKLOG", r);
  return out;
}

std::string ResultsHtml(const Checked& c) {
  const Standings standings = MakeStandings(c);
  std::ostringstream h;
  const std::string title = std::string(kContestName) + ": checked results";
  h << pages::PageStart({title}) << "<h1>" << HtmlEscaped(title) << "</h1>\n";
  // The ranked count includes the disqualified, since they sit in their category's rows; with the
  // checklogs it adds up to every log.
  std::size_t ranked = 0;
  for (const auto& category : standings.categories) ranked += category.second.size();
  h << "<p>" << c.logs.size() << (c.logs.size() == 1 ? " log" : " logs") << " checked: " << ranked
    << " in " << standings.categories.size()
    << (standings.categories.size() == 1 ? " category" : " categories") << ", "
    << standings.checklogs.size() << (standings.checklogs.size() == 1 ? " checklog" : " checklogs")
    << ". The claimed score is the log's as filed, scored again; the checked score counts the "
       "QSOs that stood the check. The error rate is the share of the log's QSOs that were "
       "not in the other log, or had a call or exchange copied wrong.</p>\n";
  // These are the six cells both tables share, callsign through error rate; only the callsign is
  // text and needs escaping.
  const auto cells = [&](const StandingRow& r) {
    const EntrantResult& result = c.results[r.log];
    h << "<td>" << HtmlEscaped(c.logs[r.log].log.callsign) << "</td><td class=\"n\">"
      << Score(result.claimed) << "</td><td class=\"n\"><b>" << Score(result.checked)
      << "</b></td><td class=\"n\">" << r.qsos << "</td><td class=\"n\">"
      << (result.checked ? std::to_string(result.checked->multipliers) : "")
      << "</td><td class=\"n\">" << Percent(result.errorRate) << " %</td>";
  };
  for (const auto& [category, rows] : standings.categories) {
    h << "<h2>" << HtmlEscaped(CategoryTitle(category)) << "</h2>\n"
      << "<div class=\"wrap\"><table class=\"standings\"><thead><tr><th class=\"n\">Place</th>"
         "<th>Callsign</th><th class=\"n\">Claimed</th><th class=\"n\">Checked</th>"
         "<th class=\"n\">QSOs</th><th class=\"n\">Multipliers</th><th class=\"n\">Error "
         "rate</th><th>Soapbox</th></tr></thead><tbody>\n";
    for (const StandingRow& r : rows) {
      // A disqualified row has no place, so its note fills the Place column.
      h << "<tr><td class=\"n\">" << (r.place ? std::to_string(*r.place) : r.note) << "</td>";
      cells(r);
      h << "<td>" << HtmlEscaped(c.logs[r.log].log.soapbox) << "</td></tr>\n";
    }
    h << "</tbody></table></div>\n";
  }
  // The checklog table is left out entirely when there are none.
  if (!standings.checklogs.empty()) {
    h << "<h2>Checklogs</h2>\n<p>Checked, and evidence for the other logs, but not "
         "ranked.</p>\n<div class=\"wrap\"><table class=\"checklogs\"><thead><tr><th>Callsign</th>"
         "<th class=\"n\">Claimed</th><th class=\"n\">Checked</th><th class=\"n\">QSOs</th>"
         "<th class=\"n\">Multipliers</th><th class=\"n\">Error rate</th><th>Why</th></tr></thead>"
         "<tbody>\n";
    for (const StandingRow& r : standings.checklogs) {
      h << "<tr>";
      cells(r);
      // A checklog by category alone has an empty note, shown as "checklog".
      h << "<td>" << HtmlEscaped(r.note.empty() ? "checklog" : r.note) << "</td></tr>\n";
    }
    h << "</tbody></table></div>\n";
  }
  h << "</body></html>\n";
  return h.str();
}

namespace {

struct StandingCells {
  std::string category, place, score;
};

// standings.csv by callsign: its category, place and checked score.
std::map<std::string, StandingCells> StandingsByCall(std::string_view text) {
  std::map<std::string, StandingCells> out;
  std::vector<std::string> cells;
  // The default columns match StandingsCsv's own header, so they hold when the header names none
  // of them; the header row moves any column it does name.
  std::size_t category = 0, place = 1, callsign = 2, score = 4;
  bool header = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is taken whole and ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Strips the carriage return of CRLF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Empty lines and lines CsvCells rejects are skipped, even before the header, so the first
    // line it accepts becomes the header.
    if (line.empty() || !CsvCells(line, cells)) continue;
    if (header) {
      header = false;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == "category") category = i;
        if (cells[i] == "place") place = i;
        if (cells[i] == "callsign") callsign = i;
        if (cells[i] == "checked_score") score = i;
      }
      continue;
    }
    // A row too short for any of the four columns is skipped rather than read out of range.
    if (cells.size() <= std::max({category, place, callsign, score})) continue;
    // A callsign seen twice keeps its last row.
    out[cells[callsign]] = {cells[category], cells[place], cells[score]};
  }
  return out;
}

}  // namespace

// Callsigns found only in `now` get empty before-cells, and those only in `published` get empty
// after-cells. The calls of `now` come first in callsign order, then the dropped ones, also by
// callsign.
std::vector<StandingChange> StandingsChanges(std::string_view published, std::string_view now) {
  const auto before = StandingsByCall(published), after = StandingsByCall(now);
  std::vector<StandingChange> out;
  const auto add = [&out](const std::string& call, const StandingCells* b, const StandingCells* a) {
    // The cells compare as text, so the same score written differently counts as a change.
    if (b && a && b->category == a->category && b->place == a->place && b->score == a->score)
      return;
    out.push_back({call, b ? b->category : "", a ? a->category : "", b ? b->place : "",
                   a ? a->place : "", b ? b->score : "", a ? a->score : ""});
  };
  for (const auto& [call, cells] : after) {
    const auto b = before.find(call);
    add(call, b == before.end() ? nullptr : &b->second, &cells);
  }
  for (const auto& [call, cells] : before)
    if (!after.count(call)) add(call, &cells, nullptr);
  return out;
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
// Only logs that caused at least one error elsewhere are kept. The stable sort keeps log order
// among equal counts before the list is cut to kMostCostly.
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
    // Each caused error is another entrant's (log, QSO), tallied by the status of its verdict.
    // Only the Nil, BustedCall and BustedExchange tallies are written, so errors_caused can exceed
    // their sum.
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
