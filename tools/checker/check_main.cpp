// kvaro-check: the contest's log checker. Reads every entrant's Cabrillo log,
// checks each QSO line against the other station's log, and scores every
// log with the plug-in's own scoring core.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/checker/check_options.h"
#include "tools/checker/check_reports.h"
#include "tools/checker/check_run.h"
#include "tools/checker/committee.h"
#include "tools/checker/log_loading.h"
#include "tools/program/tool_main.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"

namespace {

using namespace kvaro::checker;
using kvaro::readers::Printable;

// Every return of Check goes through this, so each process status comes from the CheckExit values.
int Exit(CheckExit status) { return static_cast<int>(status); }

// A bar on the terminal, nothing elsewhere.
class Progress {
 public:
  // When stderr is not a terminal, nothing is ever drawn.
  explicit Progress(const char* what) : what_(what), shown_(::isatty(STDERR_FILENO) == 1) {}
  void operator()(std::size_t done, std::size_t total) {
    // Drawing only every 64th step and the last keeps redraws few. A total of 0 returns before the
    // division below.
    if (!shown_ || total == 0 || (done != total && done % 64 != 0)) return;
    const int width = 30, filled = static_cast<int>(width * done / total);
    std::fprintf(stderr, "\r%-8s [%.*s%*s] %zu/%zu", what_, filled,
                 "##############################", width - filled, "", done, total);
    if (done == total) std::fputc('\n', stderr);
  }

 private:
  const char* what_;
  bool shown_;
};

// ReadLogFile both reads the file and tells whether it is Cabrillo. The categories are passed
// along so that a --categories file applies to lint as well.
int Lint(const CheckCommand& command) {
  bool errors = false;
  for (const std::string& file : command.paths) {
    const LogFile read = ReadLogFile(file, command.period, command.categories.get());
    if (!read.entrant) {
      std::printf("%s: error: %s\n", Printable(file).c_str(), read.why.c_str());
      errors = true;
      continue;
    }
    const Entrant& e = *read.entrant;
    for (const std::string& line : kvaro::readers::ProblemLines(e.file, e.log))
      std::printf("%s\n", Printable(line).c_str());
    // Only error problems fail lint; warnings are printed but leave the status Checked.
    errors = errors || e.log.HasErrors();
    if (e.log.problems.empty()) std::printf("%s: no problems\n", Printable(file).c_str());
  }
  return Exit(errors ? CheckExit::Failed : CheckExit::Checked);
}

int Check(int argc, char** argv) {
  const auto parsed = ParseCheckCommand(argc, argv);
  // Parsing gives either the command or a usage message, never both.
  if (const std::string* usage = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "kvaro-check: %s\n%s", Printable(*usage).c_str(), kCheckUsage);
    return Exit(CheckExit::Usage);
  }
  CheckCommand command = std::get<CheckCommand>(parsed);
  if (command.help) {
    std::fputs(kCheckUsage, stdout);
    return Exit(CheckExit::Checked);
  }
  std::string error;
  // Categories load before the lint branch, so an unreadable --categories file fails lint too.
  if (!LoadCategories(command, error)) {
    std::fprintf(stderr, "kvaro-check: %s\n", Printable(error).c_str());
    return Exit(CheckExit::Failed);
  }
  if (command.lint) return Lint(command);

  // The country file is read with the list size limit kMaxListBytes.
  const std::optional<std::string> ctyText =
      kvaro::readers::ReadFileText(command.countryFile, &error, kvaro::readers::kMaxListBytes);
  kvaro::readers::CountryFile countries;
  if (!ctyText || !countries.Load(*ctyText, error)) {
    std::fprintf(stderr, "kvaro-check: %s: %s\n", Printable(command.countryFile).c_str(),
                 error.c_str());
    return Exit(CheckExit::Failed);
  }

  CommitteeLists lists;
  std::vector<std::string> warnings;
  // Warnings from the committee files are printed but don't stop the run; only a failed load
  // returns.
  if (!LoadCommitteeFiles(command, lists, warnings, error)) {
    std::fprintf(stderr, "kvaro-check: %s\n", Printable(error).c_str());
    return Exit(CheckExit::Failed);
  }
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "kvaro-check: warning: %s\n", Printable(warning).c_str());

  // The output folder is taken before the logs are read: a run into a folder
  // that is busy or not ours ends at once.
  const std::unique_ptr<OutputFolder> folder = OutputFolder::Start(command.out, error);
  if (!folder) {
    std::fprintf(stderr, "kvaro-check: %s\n", Printable(error).c_str());
    return Exit(CheckExit::Failed);
  }
  Progress reading("reading");
  // The period is sure to be set here, because parsing refuses a non-lint run without --start and
  // --end.
  Loaded loaded = LoadLogs(command.paths, *command.period, command.categories.get(), reading);
  if (loaded.logs.empty()) {
    for (const std::string& note : loaded.notes)
      std::fprintf(stderr, "kvaro-check: %s\n", Printable(note).c_str());
    std::fprintf(stderr, "kvaro-check: no log could be read\n");
    return Exit(CheckExit::Failed);
  }
  // What may have held an entrant's log is told at once, not only in
  // errors.txt: its partners' QSOs are judged without it.
  for (const std::string& note : loaded.unread)
    std::fprintf(stderr, "kvaro-check: warning: %s\n", Printable(note).c_str());
  Progress scoring("scoring");
  // CheckLogs reports several stages through this callback, and only "scoring" drives the bar.
  const Checked checked =
      CheckLogs(std::move(loaded.logs), std::move(loaded.notes), command, lists, countries,
                [&scoring](const char* stage, std::size_t done, std::size_t total) {
                  if (std::string_view(stage) == "scoring") scoring(done, total);
                });
  for (const std::string& ruling : checked.cross.unmatchedRulings)
    std::fprintf(stderr, "kvaro-check: warning: %s\n", Printable(ruling).c_str());
  // The reports go into the folder taken before the logs were read.
  if (!WriteReports(*folder, checked, error)) {
    std::fprintf(stderr, "kvaro-check: %s\n", Printable(error).c_str());
    return Exit(CheckExit::Failed);
  }
  std::fputs(SummaryParagraph(checked, command.out).c_str(), stdout);
  // Logs that could not be read still let the results be written, but the status becomes
  // Incomplete instead of Checked.
  return Exit(loaded.unread.empty() ? CheckExit::Checked : CheckExit::Incomplete);
}

}  // namespace

int main(int argc, char** argv) {
  // main only passes Check to RunTool, together with the program's name and the Failed status.
  return kvaro::program::RunTool("kvaro-check", argc, argv, Check, Exit(CheckExit::Failed));
}
