#include <charconv>
#include <string_view>
#include <thread>

#include "tools/checker/check_reports.h"
#include "tools/checker/report_files.h"

namespace kvaro::checker {
namespace {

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
class QsosChunks {
 public:
  explicit QsosChunks(const Checked& c) : c_(c), calls_(c.logs.size()), heads_(c.logs.size()) {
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

}  // namespace

OutputFolder::Chunks QsosCsv(const Checked& c) { return QsosChunks(c); }

}  // namespace kvaro::checker
