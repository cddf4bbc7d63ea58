// kvaro-score: scores an ADIF log with the plug-in, as the host logger would
// replay it, natively or through the real KVARO.dll under Wine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include <optional>
#include <string>

#include "export/entrant_dialog_ids.h"
#include "plugin/ole_date_time.h"
#include "tools/score/adif_reader.h"
#include "tools/score/ascii.h"
#include "tools/score/cabrillo_reader.h"
#include "tools/score/country_file.h"
#include "tools/score/file_text.h"
#include "tools/score/log_conversion.h"
#include "tools/score/replay.h"
#include "tools/score/report.h"

namespace {

namespace fs = std::filesystem;
using namespace kvaro::score;

constexpr const char* kUsage =
    "usage: kvaro-score [OPTIONS] LOG\n"
    "Replays an ADIF or Cabrillo log (told apart by content) through the plug-in and prints its summary.\n"
    "  --cty FILE          country file in cty.dat format (default /usr/share/hamradio-files/cty.dat)\n"
    "  --call CALL         own callsign (default: STATION_CALLSIGN or OPERATOR of the log)\n"
    "  --prefix PREFIX     own country prefix (default: from the country file)\n"
    "  --region REGION     own continent (default: from the country file)\n"
    "  --start YYYYMMDD    first day of the contest (default: the first contact's day)\n"
    "  --end YYYYMMDD      last day of the contest (default: the last contact's day)\n"
    "  --bands STYLE       band labels: metres (20m gives 20, the default) or adif (20m)\n"
    "  --dupes             list the contacts that the duplicate check refused, and count them\n"
    "  --export            an export run: writes the Cabrillo file and Plugins/KVARO.ini in the\n"
    "                      current directory; the entrant dialog takes the settings file's values\n"
    "  --name, --address, --operators, --club, --email, --soapbox, --category TEXT\n"
    "                      entrant fields for the export run (in --address and --soapbox \\n\n"
    "                      starts a new line)\n"
    "  --dll PATH          drive this KVARO.dll under Wine instead of the native library\n"
    "  --host PATH         the host emulator for --dll (default: kvaro-host.exe beside the DLL)\n"
    "  --report FILE.html  also write the operator's report: one page that works offline, with the\n"
    "                      summary, rates, breakdowns, every QSO and the checks before sending\n"
    "  --scp FILE          super-check-partial list for the report's check of unknown calls\n"
    "                      (default /usr/share/hamradio-files/MASTER.SCP)\n"
    "  --skip-bad-records  leave out records that cannot be read, with a warning each, and score\n"
    "                      the rest (by default one bad record refuses the whole log)\n"
    "  --dump-adif         print the log's header and records as the reader sees them, and stop\n"
    "  --help              this text\n"
    "Exit status: 0 scored, 1 usage error, 2 bad input, 3 Wine or the host emulator failed,\n"
    "4 the Cabrillo file of --export could not be written, 5 the report could not be written.\n";

// Messages name files and quote the data: both may hold any byte.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kvaro-score: %s\n%s", Printable(why).c_str(), kUsage);
  return 1;
}

int BadInput(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "kvaro-score: %s: %s\n", Printable(file).c_str(), Printable(why).c_str());
  return 2;
}

void Warn(const std::string& what) { std::fprintf(stderr, "kvaro-score: warning: %s\n", Printable(what).c_str()); }

// "\n" typed on the command line stands for a line break of the dialog box.
std::string LineBreaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct EntrantFlag {
  const char* flag;
  int controlId;
};
constexpr EntrantFlag kEntrantFlags[] = {
    {"--name", IDC_NAME},   {"--address", IDC_ADDRESS}, {"--operators", IDC_OPERATORS}, {"--club", IDC_CLUB},
    {"--email", IDC_EMAIL}, {"--soapbox", IDC_SOAPBOX}, {"--category", IDC_CATEGORY},
};

void DumpAdif(const AdifLog& log) {
  std::puts("header");
  for (const auto& [name, data] : log.header) std::printf("  %s=%s\n", name.c_str(), Printable(data).c_str());
  for (const AdifRecord& r : log.records) {
    std::printf("record %zu\n", r.number);
    for (const auto& [name, data] : r.fields) std::printf("  %s=%s\n", name.c_str(), Printable(data).c_str());
  }
}

int Score(int argc, char** argv) {
  std::string logFile, countryFile = kDebianCountryFile, dll, host;
  ConversionOptions options;
  bool dupes = false, exportRun = false, dumpAdif = false;
  AdifReadOptions readOptions;
  std::vector<DialogAnswer> dialog;
  std::string reportFile, scpFile = "/usr/share/hamradio-files/MASTER.SCP";
  std::vector<std::string> readerWarnings;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--dupes") {
      dupes = true;
    } else if (arg == "--dump-adif") {
      dumpAdif = true;
    } else if (arg == "--report" || arg == "--scp") {
      if (!value(arg == "--report" ? reportFile : scpFile)) return Usage(arg + " needs a file");
    } else if (arg == "--skip-bad-records") {
      readOptions.skipBadRecords = true;
    } else if (arg == "--export") {
      exportRun = true;
    } else if (arg == "--cty") {
      if (!value(countryFile)) return Usage("--cty needs a file");
    } else if (arg == "--dll") {
      if (!value(dll)) return Usage("--dll needs a file");
    } else if (arg == "--host") {
      if (!value(host)) return Usage("--host needs a file");
    } else if (arg == "--call" || arg == "--prefix" || arg == "--region") {
      if (!value(v)) return Usage(arg + " needs a value");
      if (arg == "--call" && v.find_first_not_of(" \t") == std::string::npos) return Usage("--call needs a callsign");
      (arg == "--call" ? options.ownCall : arg == "--prefix" ? options.ownPrefix : options.ownRegion) = v;
    } else if (arg == "--start" || arg == "--end") {
      if (!value(v)) return Usage(arg + " needs a date");
      const std::optional<double> day = ParseAdifDate(v);
      if (!day) return Usage(arg + " " + v + " is not a date YYYYMMDD");
      (arg == "--start" ? options.start : options.end) = day;
    } else if (arg == "--bands") {
      if (!value(v) || (v != "metres" && v != "adif")) return Usage("--bands takes metres or adif");
      options.bands = v == "adif" ? BandLabels::Adif : BandLabels::Metres;
    } else if (const auto* flag = std::find_if(std::begin(kEntrantFlags), std::end(kEntrantFlags),
                                               [&arg](const EntrantFlag& f) { return arg == f.flag; });
               flag != std::end(kEntrantFlags)) {
      if (!value(v)) return Usage(arg + " needs a text");
      dialog.push_back({flag->controlId, LineBreaks(v)});
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (logFile.empty()) {
      logFile = arg;
    } else {
      return Usage("one log at a time");
    }
  }
  if (logFile.empty()) return Usage("no log given");
  if (!dialog.empty() && !exportRun) return Usage("entrant fields need --export");
  if (!host.empty() && dll.empty()) return Usage("--host needs --dll");
  if (!dll.empty() && host.empty()) host = (fs::path(dll).parent_path() / "kvaro-host.exe").string();
  // Wine starts only for files that are there.
  for (const std::string* file : {&dll, &host}) {
    std::error_code ec;
    if (!file->empty() && !fs::is_regular_file(*file, ec)) return Usage("no such file: " + *file);
  }

  // Everything is read and checked before the plug-in sees a call, so that
  // bad input writes nothing.
  std::string error;
  const std::optional<std::string> logText = ReadFileText(logFile, &error);
  if (!logText) return BadInput(logFile, error);
  if (logText->empty()) return BadInput(logFile, "the file is empty");
  const std::optional<std::string> ctyText = ReadFileText(countryFile, &error);
  if (!ctyText) return BadInput(countryFile, "cannot read the country file: " + error);
  CountryFile countries;
  if (!countries.Load(*ctyText, error)) return BadInput(countryFile, error);
  std::optional<Conversion> conversion;
  if (LooksLikeCabrillo(*logText)) {
    if (dumpAdif) return BadInput(logFile, "a Cabrillo log, not an ADIF one");
    const CabrilloLog cabrillo = ReadCabrillo(*logText);
    // Lines that cannot be read refuse the log, as bad ADIF records do.
    for (const CabrilloProblem& p : cabrillo.problems) {
      const std::string where = logFile + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": ";
      if (p.error && !readOptions.skipBadRecords) return BadInput(where.substr(0, where.size() - 2), p.text);
      Warn(where + p.text + (p.error ? "; the line is left out" : ""));
      readerWarnings.push_back((p.line ? "line " + std::to_string(p.line) + ": " : std::string()) + p.text);
    }
    conversion = ConvertCabrillo(cabrillo, countries, options, error);
  } else {
    const std::optional<AdifLog> log = ReadAdif(*logText, error, readOptions);
    if (!log) return BadInput(logFile, error);
    for (const std::string& skipped : log->skipped) Warn(logFile + ": " + skipped);
    if (dumpAdif) {
      DumpAdif(*log);
      return 0;
    }
    if (log->records.empty()) return BadInput(logFile, "the log holds no records");
    conversion = ConvertLog(*log, countries, options, error);
  }
  if (!conversion) return BadInput(logFile, error);
  if (conversion->plan.contacts.empty()) return BadInput(logFile, "the log holds no contacts");
  ReplayPlan& plan = conversion->plan;
  plan.exportRun = exportRun;
  plan.dialog = dialog;
  const std::string total = " of " + std::to_string(plan.contacts.size()) + (plan.contacts.size() == 1 ? " contact " : " contacts ");
  if (conversion->unknownCalls > 0) {
    Warn(std::to_string(conversion->unknownCalls) + total +
         "have callsigns that the country file does not know; they are scored with an empty prefix and region");
  }
  if (conversion->frequencyFromBand > 0) {
    Warn(std::to_string(conversion->frequencyFromBand) + total +
         "have no FREQ; each is given the lower edge of its BAND as its frequency");
  }
  if (const std::size_t n = conversion->blankedTexts; n > 0) {
    Warn(std::to_string(n) + (n == 1 ? " field holds" : " fields hold") +
         " tabs, line breaks or NUL bytes, which the host's texts cannot; each became a blank");
  }
  for (const std::string& warning : conversion->warnings) Warn(warning);
  if (plan.ownPrefix.empty()) Warn("the own station " + plan.ownCall + " has no country prefix; give --prefix");
  if (exportRun) {
    for (const std::string& warning : CabrilloLineWarnings(plan)) Warn(warning);
  }
  // The host logger's folder holds the settings file.
  std::error_code ignored;
  if (exportRun) fs::create_directory("Plugins", ignored);

  ReplayOutcome outcome;
  if (dll.empty()) {
    outcome = ReplayNative(plan);
  } else {
    std::optional<ReplayOutcome> wine = ReplayUnderWine(plan, {dll, host}, error);
    if (!wine) {
      std::fprintf(stderr, "kvaro-score: %s\n", error.c_str());
      return 3;
    }
    outcome = std::move(*wine);
  }

  std::fwrite(outcome.summary.data(), 1, outcome.summary.size(), stdout);
  std::fputs("\n", stdout);
  if (dupes) {
    std::size_t count = 0;
    std::fputs("Dupes (call, band, mode, time):\n", stdout);
    for (std::size_t i = 0; i < plan.contacts.size(); ++i) {
      if (outcome.checks[i] != 0) continue;
      const ReplayContact& c = plan.contacts[i];
      const std::string when = kvaro::FormatOleDate({c.time, COleDateTime::valid}, "%Y-%m-%d %H:%M");
      std::printf("%s\t%s\t%s\t%s\n", c.call.c_str(), c.band.c_str(), c.mode.c_str(), when.c_str());
      ++count;
    }
    std::printf("%zu dupes\n", count);
  }
  if (exportRun) {
    std::printf("%s\n", outcome.output.c_str());
    if (outcome.output.rfind("File produced: ", 0) != 0) return 4;
  }
  if (!reportFile.empty()) {
    // The list of known calls is a help, not a need.
    std::unordered_set<std::string> knownCalls;
    if (const std::optional<std::string> scp = ReadFileText(scpFile)) {
      std::istringstream lines(*scp);
      for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') knownCalls.insert(line);
      }
    } else {
      Warn(scpFile + ": cannot be read; the report leaves out the check of unknown calls");
    }
    ReportInput report{logFile, commandLine, &plan, &outcome, &countries, &knownCalls, readerWarnings,
                       options.start, options.end};
    std::ofstream out(reportFile, std::ios::binary | std::ios::trunc);
    out << ReportHtml(report);
    out.close();
    if (!out) {
      std::fprintf(stderr, "kvaro-score: %s: cannot write the report\n", Printable(reportFile).c_str());
      return 5;
    }
    std::printf("Report written: %s\n", reportFile.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No input may end the program with an uncaught exception.
  try {
    return Score(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvaro-score: %s\n", Printable(e.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "kvaro-score: failed\n");
  }
  return 2;
}
