/*
 * Builds the text report of one entrant's log check. It gives the clock offset and its corrected
 * blocks, the band table, and the uniques, busted calls, busted exchanges and NILs, each with what
 * the other log says. Then come the committee's rulings, the penalties and the QSOs others lost
 * through this log. The report is assembled in a light appending buffer, and its control bytes are
 * escaped as a whole before it is returned.
 */
#include <charconv>
#include <concepts>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "tools/checker/check_reports.h"
#include "tools/checker/report_files.h"
#include "tools/readers/text.h"

namespace kvaro::checker {
namespace {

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
  // Each piece between two newlines goes through ControlsEscaped and the newline is put back, so
  // the report keeps its lines; a text that ends without a newline gets none added.
  for (std::size_t pos = 0; pos < text.size();) {
    // find gives npos when no newline is left, and min turns that into the text's end.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    out += readers::ControlsEscaped(std::string_view(text).substr(pos, end - pos));
    if (end < text.size()) out += '\n';
    // After the last piece, pos passes the end and the loop stops.
    pos = end + 1;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  // The first text gets no separator: {"A", "B"} gives "A, B", and an empty list gives "".
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

// A number of points as few digits as it needs: "2", "2.5".
std::string Decimal(double value) {
  char text[32];
  // Two decimals, then trailing zeros and a bare point are dropped: 2.5 gives "2.50" and then
  // "2.5", and 2 gives "2.00", "2." and then "2". The point stops the stripping, so 10 stays "10".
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
  // A band column six wide to the left, then six number columns eight wide to the right.
  const char* format = "  %-6s %8s %8s %8s %8s %8s %8s\n";
  t << "\nbands (claimed, as filed, and checked, before any penalty):\n";
  std::snprintf(row, sizeof row, format, "band", "QSOs", "checked", "points", "checked", "mults",
                "checked");
  t << row;
  BandResult total;
  for (const BandResult& b : r.bands) {
    // A band with no name shows as "?".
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
    // 24 bytes hold the longest 64-bit integer with its sign, so the digits always fit.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out_.append(digits, end);
    return *this;
  }
  // Moves the text out, so it is meant to be called once, at the end.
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
  // Guarded, so a result without clock blocks for this log prints none.
  if (i < c.cross.clockBlocks.size()) {
    for (const ClockBlock& b : c.cross.clockBlocks[i]) {
      r << "  lines " << e.log.qsos[b.firstQso].line() << "-" << e.log.qsos[b.lastQso].line()
        << ": clock off by " << b.offsetMinutes << " min, corrected\n";
    }
  }
  r << BandTable(c.results[i]);
  // The other log's line; a verdict of a station that sent no log has none.
  const auto line = [&c](const Verdict& v) -> std::string {
    // A verdict with no matching line, as for a station that sent no log, has a negative matchLog.
    if (v.matchLog < 0) return "no log of its own";
    const Entrant& other = c.logs[static_cast<std::size_t>(v.matchLog)];
    return other.log.callsign + " line " + std::to_string(other.log.qsos[v.matchQso].line()) +
           ": " + Describe(other.log.qsos[v.matchQso]);
  };
  // Each section's heading is printed even when no line has its status.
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
        // Only Nil reaches here, since the loop visits just these four statuses.
        default:
          r << "    " << q.call() << " sent a log without this QSO\n";
      }
    }
  }
  bool ruled = false;
  for (std::size_t j = 0; j < e.log.qsos.size(); ++j) {
    const Verdict& v = c.cross.verdicts[i][j];
    // ruling() gives the empty string when there is no detail, so the lines here all have a
    // detail.
    if (v.ruling().empty()) continue;
    // The heading is written once, before the first ruled line.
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
  // This section is always printed, with no lines when this log caused no losses.
  r << "\nerrors caused (QSOs that others lost through this log):\n";
  for (const auto& [log, qso] : c.results[i].caused) {
    const Entrant& other = c.logs[log];
    r << "  " << other.log.callsign << " line " << other.log.qsos[qso].line() << " ("
      << kStatusNames[static_cast<std::size_t>(c.cross.verdicts[log][qso].status)]
      << "): " << Describe(other.log.qsos[qso]) << "\n";
  }
  return r.str();
}

}  // namespace

std::string EntrantReport(const Checked& c, std::size_t log) {
  // The whole report is escaped once, after it is built.
  return EscapedLines(UbnReport(c, log));
}

}  // namespace kvaro::checker
