/*
 * Turns a finished check into its results folder. WriteReports gathers the notes, the unmatched
 * rulings and each log's problems into errors.txt, writes the CSV and HTML summaries, then fills
 * ubn/ with one report per log. Those reports are made in batches on other threads while the batch
 * before is written. CsvText guards spreadsheet cells, Describe and StandingOf serve the reports,
 * MultipliersLost sums a result's bands, and SummaryParagraph totals the statuses for the
 * terminal.
 */
#include "tools/checker/check_reports.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include "base/utc_minute.h"
#include "tools/checker/report_files.h"
#include "tools/pages/file_names.h"
#include "tools/program/parallel.h"
#include "tools/readers/text.h"

namespace kvaro::checker {

// A QSO line as the reports quote it.
std::string Describe(QsoLine q) {
  // The time comes first, then each part after a space, with sent and received each given as RST
  // and then exchange.
  std::string out = MinuteText(q.minute());
  for (const std::string_view part : std::initializer_list<std::string_view>{
           " ", q.band(), " ", q.mode(), " ", q.call(), " sent ", q.sentRst(), " ", q.sentExch(),
           " received ", q.rcvdRst(), " ", q.rcvdExch()})
    out += part;
  return out;
}

// How the committee's files stand a log; as it is without them.
Standing StandingOf(const Checked& c, std::size_t i) {
  // An index past the end of standings gets a default Standing instead of reading out of range.
  return i < c.standings.size() ? c.standings[i] : Standing{};
}

// Both counts are summed over every band before subtracting: bands claiming 10 and 5 multipliers
// with 9 and 5 checked give 1 lost.
long long MultipliersLost(const EntrantResult& r) {
  long long claimed = 0, checked = 0;
  for (const BandResult& b : r.bands) {
    claimed += b.claimedMultipliers;
    checked += b.checkedMultipliers;
  }
  return claimed - checked;
}

bool WriteReports(OutputFolder& folder, const Checked& c, std::string& error) {
  std::string problems;
  // Names and data of the entrants' making, escaped: no line of them can
  // pass for another.
  for (const std::string& note : c.notes) problems += readers::ControlsEscaped(note) + "\n";
  for (const std::string& ruling : c.cross.unmatchedRulings)
    problems += readers::ControlsEscaped(ruling) + "\n";
  for (const Entrant& e : c.logs) {
    for (const std::string& line : readers::ProblemLines(e.file, e.log))
      problems += readers::ControlsEscaped(line) + "\n";
  }
  // Short-circuiting stops at the first file that fails, leaving its message in error; ubn has to
  // exist before the reports below are written into it.
  if (!folder.Write("qsos.csv", QsosCsv(c), error) ||
      !folder.Write("results.csv", ResultsCsv(c), error) ||
      !folder.Write("results.html", ResultsHtml(c), error) ||
      !folder.Write("standings.csv", StandingsCsv(c), error) ||
      !folder.Write("errors.txt", problems, error) ||
      !folder.Write("missing.csv", MissingCsv(c), error) ||
      !folder.Write("most-costly.csv", MostCostlyCsv(c), error) ||
      !folder.MakeFolder("ubn", error)) {
    return false;
  }
  std::vector<std::string> callsigns;
  for (const Entrant& e : c.logs) callsigns.push_back(e.log.callsign);
  const std::vector<std::string> names = pages::SafeFileNames(callsigns, ".txt");
  // The reports are made a batch at a time and written in the order of the
  // logs: the first batch on every core, then each next batch on another
  // thread while this one writes the batch before.
  static constexpr std::size_t kBatch = 256;
  // Fills out with the reports of up to kBatch logs starting at from: with 600 logs and from 512,
  // out holds 88.
  const auto make = [&c](std::size_t from, std::vector<std::string>& out) {
    out.resize(std::min(kBatch, c.logs.size() - from));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = EntrantReport(c, from + k);
  };
  std::vector<std::string> reports, next;
  if (!c.logs.empty()) {
    reports.resize(std::min(kBatch, c.logs.size()));
    std::atomic<std::size_t> at{0};
    // The first batch is shared across cores, and each worker takes its next index from the atomic
    // counter so no report is made twice.
    program::OnEveryCore([&](std::size_t) {
      for (std::size_t k; (k = at++) < reports.size();) reports[k] = EntrantReport(c, k);
    });
  }
  for (std::size_t from = 0; from < c.logs.size(); from += kBatch) {
    std::jthread making;
    // With 600 logs, batch 0 is written while the thread makes 256 to 511 into next, batch 256
    // while it makes 512 to 599, and the last batch starts no thread.
    if (from + kBatch < c.logs.size()) making = std::jthread(make, from + kBatch, std::ref(next));
    for (std::size_t k = 0; k < reports.size(); ++k) {
      // Returning here still waits for the making thread, since a jthread joins when it is
      // destroyed.
      if (!folder.Write("ubn/" + names[from + k], reports[k], error)) return false;
    }
    // The join comes before the swap so next is complete when it becomes the batch to write.
    if (making.joinable()) making.join();
    reports.swap(next);
  }
  // Finish is reached only after every file and every report has been written.
  return folder.Finish(error);
}

std::string CsvText(const std::string& text) {
  // "=1+1" becomes "'=1+1" inside quotes, a"b becomes "a""b" inside quotes, and plain K1ZZ is
  // returned as it is.
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string SummaryParagraph(const Checked& c, const std::string& dir) {
  // Status counts are totalled over all results, one slot per status.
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
  // The count of notes is shown only when there are some.
  if (!c.notes.empty()) out << " (" << c.notes.size() << " files set aside or not read)";
  out << ".\n";
  return out.str();
}

}  // namespace kvaro::checker
