#include "tools/scorer/score_options.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include "base/date_text.h"
#include "export/entrant_dialog_ids.h"
#include "tools/readers/country_file.h"
#include "tools/program/options.h"
#include "tools/readers/file_text.h"
#include "tools/readers/known_calls.h"

namespace kvaro::scorer {
namespace {

namespace fs = std::filesystem;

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
  bool lines;  // "\n" starts a new line; in the other fields it is two characters
};
constexpr EntrantFlag kEntrantFlags[] = {
    {"--name", IDC_NAME, false},           {"--address", IDC_ADDRESS, true},
    {"--operators", IDC_OPERATORS, false}, {"--club", IDC_CLUB, false},
    {"--email", IDC_EMAIL, false},         {"--soapbox", IDC_SOAPBOX, true},
    {"--category", IDC_CATEGORY, false},
};

// A control character (a real line break among them) would start a line of
// its own in the Cabrillo header or the settings file.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
  });
}

}  // namespace

const char* const kScoreUsage =
    "usage: kvaro-score [OPTIONS] LOG\n"
    "Replays an ADIF or Cabrillo log (told apart by content) through the plug-in and prints its summary.\n"
    "  --cty FILE          country file in cty.dat format (default /usr/share/hamradio-files/cty.dat;\n"
    "                      on Windows cty.dat beside the program)\n"
    "  --call CALL         own callsign (default: STATION_CALLSIGN or OPERATOR of the log)\n"
    "  --prefix PREFIX     own country prefix (default: from the country file)\n"
    "  --region REGION     own continent (default: from the country file)\n"
    "  --start YYYYMMDD    first day of the contest (default: the first contact's day)\n"
    "  --end YYYYMMDD      last day of the contest (default: the last contact's day)\n"
    "  --bands STYLE       band labels: metres (20m gives 20, the default) or adif (20m)\n"
    "  --dupes             list the contacts that the duplicate check refused, and count them\n"
    "  --export            an export run: writes the Cabrillo file (CALL.cbr) and Plugins/KVARO.ini\n"
    "                      in the current directory; the entrant dialog takes the settings file's\n"
    "                      values. It replaces no CALL.cbr that KVARO did not write, and no file\n"
    "                      that the run reads; one export run at a time in a directory\n"
    "  --overwrite         let --export replace a CALL.cbr that KVARO did not write\n"
    "  --name, --operators, --club, --email, --category TEXT\n"
    "                      one-line entrant fields for the export run (\\n stays as typed)\n"
    "  --address, --soapbox TEXT\n"
    "                      entrant fields of several lines: \\n starts a new line\n"
    "  --dll PATH          drive this KVARO.dll under Wine instead of the native library\n"
    "  --host PATH         the host emulator for --dll (default: kvaro-host.exe beside the DLL)\n"
    "  --report FILE.html  also write the operator's report: one page that works offline, with the\n"
    "                      summary, rates, breakdowns, every QSO and the checks before sending;\n"
    "                      an older report is replaced only once the new one is complete\n"
    "  --scp FILE          super-check-partial list for the report's check of unknown calls\n"
    "                      (default /usr/share/hamradio-files/MASTER.SCP; on Windows beside the\n"
    "                      program)\n"
    "  --skip-bad-records  leave out records that cannot be read, with a warning each, and score\n"
    "                      the rest (by default one bad record refuses the whole log)\n"
    "  --dump-adif         print the log's header and records as the reader sees them, and stop\n"
    "  --help              this text\n"
    "Exit status: 0 scored, 1 usage error, 2 bad input, 3 Wine or the host emulator failed,\n"
    "4 the Cabrillo file of --export could not be written, 5 the report could not be written,\n"
    "6 a file written would replace the log or another file of the run, or a CALL.cbr that KVARO\n"
    "did not write (nothing written), 7 another export run works in the directory (nothing written).\n";

std::variant<ScoreCommand, std::string> ParseScoreCommand(int argc, char** argv) {
  using Error = program::Options::Error;
  ScoreCommand c;
  c.countryFile = readers::DefaultListFile(readers::kDebianCountryFile);
  c.scpFile = readers::DefaultListFile(readers::kDebianScpFile);
  replay::ConversionOptions& options = c.conversion;
  for (int i = 1; i < argc; ++i) c.commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  const auto into = [](std::string& out) {
    return [&out](const std::string& v) -> Error {
      out = v;
      return std::nullopt;
    };
  };
  const auto own = [](std::optional<std::string>& out) {
    return [&out](const std::string& v) -> Error {
      out = v;
      return std::nullopt;
    };
  };
  const auto day = [&options](const char* name, bool first) {
    return [&options, name, first](const std::string& v) -> Error {
      const std::optional<double> d = ParseAdifDate(v);
      if (!d) return std::string(name) + " " + v + " is not a date YYYYMMDD";
      (first ? options.start : options.end) = d;
      return std::nullopt;
    };
  };
  program::Options table;
  table
      .Switch(
          {"--help", "-h"}, [&c] { c.help = true; }, true)
      .Switch({"--dupes"}, [&c] { c.dupes = true; })
      .Switch({"--dump-adif"}, [&c] { c.dumpAdif = true; })
      .Switch({"--skip-bad-records"}, [&c] { c.reading.skipBadRecords = true; })
      .Switch({"--export"}, [&c] { c.exportRun = true; })
      .Switch({"--overwrite"}, [&c] { c.overwrite = true; })
      .Value({"--report"}, "needs a file", into(c.reportFile))
      .Value({"--scp"}, "needs a file", into(c.scpFile))
      .Value({"--cty"}, "needs a file", into(c.countryFile))
      .Value({"--dll"}, "needs a file", into(c.dll))
      .Value({"--host"}, "needs a file", into(c.host))
      .Value({"--call"}, "needs a value",
             [&options](const std::string& v) -> Error {
               if (v.find_first_not_of(" \t") == std::string::npos)
                 return std::string("--call needs a callsign");
               options.ownCall = v;
               return std::nullopt;
             })
      .Value({"--prefix"}, "needs a value", own(options.ownPrefix))
      .Value({"--region"}, "needs a value", own(options.ownRegion))
      .Value({"--start"}, "needs a date", day("--start", true))
      .Value({"--end"}, "needs a date", day("--end", false))
      .Value({"--bands"}, "takes metres or adif",
             [&options](const std::string& v) -> Error {
               if (v != "metres" && v != "adif") return std::string("--bands takes metres or adif");
               options.bands =
                   v == "adif" ? readers::BandLabels::Adif : readers::BandLabels::Metres;
               return std::nullopt;
             })
      .Others([&c](const std::string& arg) -> Error {
        if (!c.logFile.empty()) return std::string("one log at a time");
        c.logFile = arg;
        return std::nullopt;
      });
  for (const EntrantFlag& flag : kEntrantFlags) {
    table.Value({flag.flag}, "needs a text", [&c, &flag](const std::string& v) -> Error {
      if (HasControlCharacter(v)) {
        return std::string(flag.flag) + " holds a control character, a real line break or another" +
               (flag.lines ? "; --help says how to start a new line" : "; it takes one line");
      }
      c.dialog.push_back({flag.controlId, flag.lines ? LineBreaks(v) : v});
      return std::nullopt;
    });
  }
  if (const Error error = table.Parse(argc, argv)) return *error;
  if (c.help) return c;
  if (c.logFile.empty()) return std::string("no log given");
  if (!c.dialog.empty() && !c.exportRun) return std::string("entrant fields need --export");
  if (c.overwrite && !c.exportRun) return std::string("--overwrite needs --export");
  if (!c.host.empty() && c.dll.empty()) return std::string("--host needs --dll");
  if (!c.dll.empty() && c.host.empty())
    c.host = readers::Utf8(readers::FsPath(c.dll).parent_path() / "kvaro-host.exe");
  // Wine starts only for files that are there.
  for (const std::string* file : {&c.dll, &c.host}) {
    std::error_code ec;
    if (!file->empty() && !fs::is_regular_file(readers::FsPath(*file), ec))
      return "no such file: " + *file;
  }
  return c;
}

}  // namespace kvaro::scorer
