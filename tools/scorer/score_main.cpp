// kvaro-score: scores an ADIF or Cabrillo log with the plug-in, as the host
// logger would replay it, natively or through the real KVARO.dll under Wine;
// prints the summary, and writes the Cabrillo file and the operator's report.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/ole_date_time.h"
#include "base/utc_minute.h"
#include "tools/program/file_safety.h"
#include "tools/program/tool_main.h"
#include "tools/readers/adif_reader.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/country_file.h"
#include "tools/readers/file_text.h"
#include "tools/readers/known_calls.h"
#include "tools/readers/text.h"
#include "tools/replay/log_conversion.h"
#include "tools/replay/replay.h"
#include "tools/scorer/output_files.h"
#include "tools/scorer/report_html.h"
#include "tools/scorer/score_options.h"

namespace {

namespace fs = std::filesystem;
using namespace kvaro::scorer;
using namespace kvaro::readers;
using namespace kvaro::replay;
using kvaro::program::FolderLock;

int Exit(ScoreExit status) { return static_cast<int>(status); }

// Messages name files and quote the data: both may hold any byte.
int BadInput(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "kvaro-score: %s: %s\n", Printable(file).c_str(), Printable(why).c_str());
  return Exit(ScoreExit::BadInput);
}

void Warn(const std::string& what) {
  std::fprintf(stderr, "kvaro-score: warning: %s\n", Printable(what).c_str());
}

void DumpAdif(const AdifLog& log) {
  std::puts("header");
  for (const auto& [name, data] : log.header)
    std::printf("  %s=%s\n", name.c_str(), Printable(data).c_str());
  for (const AdifRecord& r : log.records) {
    std::printf("record %zu\n", r.number);
    for (const auto& [name, data] : r.fields)
      std::printf("  %s=%s\n", name.c_str(), Printable(data).c_str());
  }
}

// The log read and turned into the host's contacts, with what the reader noticed.
struct ReadLog {
  std::optional<Conversion> conversion;
  std::vector<std::string> readerWarnings;  // of a Cabrillo log, "line N: text"
  std::optional<int> exit;                  // set when the run ends here
};

ReadLog Read(const ScoreCommand& command, const std::string& text, const CountryFile& countries) {
  ReadLog out;
  const std::string& file = command.logFile;
  std::string error;
  if (LooksLikeCabrillo(text)) {
    if (command.dumpAdif) return {{}, {}, BadInput(file, "a Cabrillo log, not an ADIF one")};
    const CabrilloLog cabrillo = ReadCabrillo(text);
    // Lines that cannot be read refuse the log, as bad ADIF records do.
    for (const CabrilloProblem& p : cabrillo.problems) {
      const std::string where =
          file + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": ";
      // A header value the contest does not know leaves the score as it
      // is: the operator gets it, with the line to mend before sending.
      if (p.error && !p.header && !command.reading.skipBadRecords) {
        return {{}, {}, BadInput(where.substr(0, where.size() - 2), p.text)};
      }
      Warn(where + p.text +
           (p.header ? "; the score does not depend on it, but mend the line before sending the log"
            : p.error ? "; the line is left out"
                      : ""));
      out.readerWarnings.push_back(
          (p.line ? "line " + std::to_string(p.line) + ": " : std::string()) + Printable(p.text));
    }
    if (const std::string unlisted = cabrillo.UnlistedText(); !unlisted.empty()) {
      Warn(file + ": " + unlisted);
      out.readerWarnings.push_back(unlisted);
    }
    out.conversion = ConvertCabrillo(cabrillo, countries, command.conversion, error);
  } else {
    const std::optional<AdifLog> log = ReadAdif(text, error, command.reading);
    if (!log) return {{}, {}, BadInput(file, error)};
    for (const std::string& skipped : log->skipped) Warn(file + ": " + skipped);
    if (log->unlistedSkipped > 0) {
      Warn(file + ": " + std::to_string(log->unlistedSkipped) +
           " more records left out are not listed");
    }
    if (command.dumpAdif) {
      DumpAdif(*log);
      return {{}, {}, Exit(ScoreExit::Scored)};
    }
    if (log->records.empty()) return {{}, {}, BadInput(file, "the log holds no records")};
    out.conversion = ConvertLog(*log, countries, command.conversion, error);
  }
  if (!out.conversion) return {{}, {}, BadInput(file, error)};
  if (out.conversion->plan.contacts.empty())
    return {{}, {}, BadInput(file, "the log holds no contacts")};
  return out;
}

void WarnAboutConversion(const Conversion& conversion, bool exportRun) {
  const ReplayPlan& plan = conversion.plan;
  const std::string total = " of " + std::to_string(plan.contacts.size()) +
                            (plan.contacts.size() == 1 ? " contact " : " contacts ");
  if (conversion.unknownCalls > 0) {
    Warn(
        std::to_string(conversion.unknownCalls) + total +
        "have callsigns that the country file does not know; they are scored with an empty prefix and region");
  }
  if (conversion.frequencyFromBand > 0) {
    Warn(std::to_string(conversion.frequencyFromBand) + total +
         "have no FREQ; each is given the lower edge of its BAND as its frequency");
  }
  if (const std::size_t n = conversion.blankedTexts; n > 0) {
    Warn(std::to_string(n) + (n == 1 ? " field holds" : " fields hold") +
         " tabs, line breaks or NUL bytes, which the host's texts cannot; each became a blank");
  }
  for (const std::string& warning : conversion.warnings) Warn(warning);
  if (plan.ownPrefix.empty())
    Warn("the own station " + plan.ownCall + " has no country prefix; give --prefix");
  if (exportRun) {
    for (const std::string& warning : CabrilloLineWarnings(plan)) Warn(warning);
  }
}

// A day of --start or --end (an OLE date, as the plug-in takes it) as the
// report's first minute of that day.
std::optional<kvaro::UtcMinute> DayOf(const std::optional<double>& oleDay) {
  if (!oleDay) return std::nullopt;
  return kvaro::MinuteOfOleDate(*oleDay);
}

void PrintDupes(const ReplayPlan& plan, const ReplayOutcome& outcome) {
  std::size_t count = 0;
  std::fputs("Dupes (call, band, mode, time):\n", stdout);
  for (std::size_t i = 0; i < plan.contacts.size(); ++i) {
    if (outcome.checks[i] != 0) continue;
    const ReplayContact& c = plan.contacts[i];
    const std::string when = kvaro::FormatOleDate({c.time, COleDateTime::valid}, "%Y-%m-%d %H:%M");
    std::printf("%s\t%s\t%s\t%s\n", Printable(c.call).c_str(), Printable(c.band).c_str(),
                Printable(c.mode).c_str(), when.c_str());
    ++count;
  }
  std::printf("%zu dupes\n", count);
}

int WriteReport(const ScoreCommand& command, const ReadLog& read, const ReplayOutcome& outcome,
                const CountryFile& countries) {
  // The list of known calls is a help, not a need.
  KnownCalls knownCalls;
  std::string why;
  if (const std::optional<std::string> scp = ReadFileText(command.scpFile, &why, kMaxListBytes)) {
    knownCalls.Load(*scp);
  } else {
    Warn(command.scpFile + ": " + why + "; the report leaves out the check of unknown calls");
  }
  const ReportInput report{command.logFile,
                           command.commandLine,
                           &read.conversion->plan,
                           &outcome,
                           &countries,
                           &knownCalls,
                           read.readerWarnings,
                           DayOf(command.conversion.start),
                           DayOf(command.conversion.end)};
  // A disk that fills up leaves the older report whole.
  if (!kvaro::program::ReplaceFileAtomically(command.reportFile, ReportHtml(report), why)) {
    std::fprintf(stderr, "kvaro-score: %s: cannot write the report: %s\n",
                 Printable(command.reportFile).c_str(), Printable(why).c_str());
    return Exit(ScoreExit::ReportFailed);
  }
  std::printf("Report written: %s\n", TerminalText(command.reportFile).c_str());
  return Exit(ScoreExit::Scored);
}

// Before anything is written: no file that the run writes may be one that it
// reads or writes besides; an export run takes the current folder's lock,
// held in `lock` until the run ends, and replaces no Cabrillo file that KVARO
// did not write unless told to. The exit status when the run ends here.
std::optional<int> GuardOutputs(const ScoreCommand& command, const ReplayPlan& plan,
                                FolderLock& lock) {
  const auto refuse = [](const Refusal& r) {
    std::fprintf(stderr, "kvaro-score: %s: %s; nothing was written\n", Printable(r.file).c_str(),
                 Printable(r.why).c_str());
    return Exit(ScoreExit::Refused);
  };
  // Wine finds an existing file in any letter case, and replaces that one.
  std::string exportFile = ExportFileName(plan.ownCall);
  if (command.exportRun && !command.dll.empty()) exportFile = AsWineFinds(exportFile);
  if (const std::optional<Refusal> overlap = OverlappingFile(FilesOfRun(command, exportFile)))
    return refuse(*overlap);
  if (!command.exportRun) return std::nullopt;
  std::string why;
  switch (lock.Acquire(".", why)) {
    case kvaro::program::LockResult::Held:
      break;
    case kvaro::program::LockResult::Busy:
      std::fputs(
          "kvaro-score: another export run is writing in the current folder; try again when it "
          "has finished (nothing was written)\n",
          stderr);
      return Exit(ScoreExit::FolderBusy);
    case kvaro::program::LockResult::Failed:
      Warn("the current folder cannot be locked (" + why +
           "); an export run started at the same time could mix its settings with this one's");
      break;
  }
  if (!command.overwrite) {
    if (const std::optional<Refusal> foreign = ForeignCabrilloFile(exportFile))
      return refuse(*foreign);
  }
  return std::nullopt;
}

int Score(int argc, char** argv) {
  const auto parsed = ParseScoreCommand(argc, argv);
  if (const std::string* usage = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "kvaro-score: %s\n%s", Printable(*usage).c_str(), kScoreUsage);
    return Exit(ScoreExit::Usage);
  }
  const ScoreCommand& command = std::get<ScoreCommand>(parsed);
  if (command.help) {
    std::fputs(kScoreUsage, stdout);
    return Exit(ScoreExit::Scored);
  }

  // Everything is read and checked before the plug-in sees a call, so that
  // bad input writes nothing.
  std::string error;
  const std::optional<std::string> logText = ReadFileText(command.logFile, &error);
  if (!logText) return BadInput(command.logFile, error);
  if (logText->empty()) return BadInput(command.logFile, "the file is empty");
  const std::optional<std::string> ctyText =
      ReadFileText(command.countryFile, &error, kMaxListBytes);
  if (!ctyText) return BadInput(command.countryFile, "cannot read the country file: " + error);
  CountryFile countries;
  if (!countries.Load(*ctyText, error)) return BadInput(command.countryFile, error);
  ReadLog read = Read(command, *logText, countries);
  if (read.exit) return *read.exit;
  ReplayPlan& plan = read.conversion->plan;
  plan.exportRun = command.exportRun;
  plan.dialog = command.dialog;
  FolderLock lock;
  if (const std::optional<int> refused = GuardOutputs(command, plan, lock)) return *refused;
  WarnAboutConversion(*read.conversion, command.exportRun);
  // The host logger's folder holds the settings file.
  std::error_code ignored;
  if (command.exportRun) fs::create_directory("Plugins", ignored);

  ReplayOutcome outcome;
  if (command.dll.empty()) {
    outcome = ReplayNative(plan);
  } else {
    std::optional<ReplayOutcome> wine = ReplayUnderWine(plan, {command.dll, command.host}, error);
    if (!wine) {
      std::fprintf(stderr, "kvaro-score: %s\n", error.c_str());
      return Exit(ScoreExit::WineFailed);
    }
    outcome = std::move(*wine);
  }

  // The summary quotes the log's own call, and the dupes and the output
  // quote its fields: no byte of them reaches the terminal raw.
  const std::string summary = TerminalText(outcome.summary);
  std::fwrite(summary.data(), 1, summary.size(), stdout);
  std::fputs("\n", stdout);
  if (command.dupes) PrintDupes(plan, outcome);
  if (command.exportRun) {
    std::printf("%s\n", Printable(outcome.output).c_str());
    if (!outcome.exported) return Exit(ScoreExit::ExportFailed);
  }
  if (!command.reportFile.empty()) return WriteReport(command, read, outcome, countries);
  return Exit(ScoreExit::Scored);
}

}  // namespace

int main(int argc, char** argv) {
  return kvaro::program::RunTool("kvaro-score", argc, argv, Score, Exit(ScoreExit::BadInput));
}
