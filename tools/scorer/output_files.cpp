#include "tools/scorer/output_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "export/cabrillo_writer.h"
#include "export/settings_file.h"
#include "tools/readers/file_text.h"

namespace kvaro::scorer {
namespace {

namespace fs = std::filesystem;

// The plug-in's Cabrillo files hold about 80 bytes a contact; a larger file
// is not one of them.
constexpr std::size_t kMaxPluginFileBytes = 64u << 20;

constexpr const char* kSettingsPath = "Plugins/KVARO.ini";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

fs::path Resolved(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(readers::FsPath(path), ec);
  if (ec) return readers::FsPath(path).lexically_normal();
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace

std::string ExportFileName(const std::string& ownCall) {
  return CabrilloFileBaseName(ownCall) + ".cbr";
}

std::string AsWineFinds(const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(readers::FsPath(name), ec))) return name;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = readers::Utf8(it->path().filename());
    if (SameIgnoringCase(entry, name)) return entry;
  }
  return name;
}

std::vector<RunFile> FilesOfRun(const ScoreCommand& command, const std::string& exportFile) {
  std::vector<RunFile> files = {{command.logFile, "the log"},
                                {command.countryFile, "the country file"},
                                {command.scpFile, "the super-check-partial list"}};
  if (!command.dll.empty()) {
    files.push_back({command.dll, "the DLL"});
    files.push_back({command.host, "the host emulator"});
  }
  if (command.exportRun) {
    files.push_back({kExtraHeaderFile, "the extra header lines of the Cabrillo file"});
    files.push_back({exportFile, "the Cabrillo file of --export", true});
    files.push_back({kSettingsPath, "the settings file of --export", true});
  }
  if (!command.reportFile.empty()) files.push_back({command.reportFile, "the report", true});
  return files;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  if (fs::exists(readers::FsPath(a), ea) && fs::exists(readers::FsPath(b), eb)) {
    std::error_code ec;
    return fs::equivalent(readers::FsPath(a), readers::FsPath(b), ec);
  }
  return Resolved(a) == Resolved(b);
}

std::optional<Refusal> OverlappingFile(const std::vector<RunFile>& files) {
  // What is read comes first, and what is written in the order it is
  // written: a file replaces what comes before it.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].written) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (!SameFile(files[i].path, files[j].path)) continue;
      return Refusal{files[i].path, files[i].what + " would replace " + files[j].what};
    }
  }
  return std::nullopt;
}

bool WrittenByPlugin(std::string_view text) {
  constexpr std::string_view kEnd = "END-OF-LOG:\r\n";
  if (!text.ends_with(kEnd)) return false;
  const auto split = [](std::string_view all) {
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < all.size();) {
      const std::size_t end = all.find("\r\n", from);
      lines.push_back(all.substr(from, end - from));
      from = end == std::string_view::npos ? all.size() : end + 2;
    }
    return lines;
  };
  // The header as the plug-in writes it, for two stations that have nothing
  // in common: a line alike in both is written as it stands; any other
  // begins with its tag, and may repeat (an address of several lines).
  const std::string x = "x";
  const StationInfo one, other{.callsign = x,
                               .name = x,
                               .address = x,
                               .claimed = {},
                               .contest = {},
                               .email = x,
                               .club = x,
                               .soapbox = x,
                               .operators = x,
                               .category = x};
  const std::string header = CabrilloHeader(one, 0), otherHeader = CabrilloHeader(other, 1);
  const std::vector<std::string_view> expected = split(header), differing = split(otherHeader);
  const std::vector<std::string_view> lines = split(text);
  std::size_t n = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const std::string_view line = expected[k];
    if (n >= lines.size()) return false;
    if (k < differing.size() && line == differing[k]) {
      if (lines[n++] != line) return false;
      continue;
    }
    const std::string_view tag = line.substr(0, line.find(':') + 1);
    if (!lines[n].starts_with(tag)) return false;
    while (n < lines.size() && lines[n].starts_with(tag)) ++n;
  }
  // The lines of cabrillo.ini, then the QSO lines up to END-OF-LOG.
  while (n + 1 < lines.size() && !lines[n].starts_with("QSO: ")) ++n;
  while (n + 1 < lines.size() && lines[n].starts_with("QSO: ")) ++n;
  return n + 1 == lines.size() && lines[n] == "END-OF-LOG:";
}

std::optional<Refusal> ForeignCabrilloFile(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(readers::FsPath(path), ec))) return std::nullopt;
  const Refusal foreign{path,
                        "the Cabrillo file of --export would replace a file that KVARO did not "
                        "write; move it away, or give --overwrite to replace it"};
  const std::uintmax_t size = fs::file_size(readers::FsPath(path), ec);
  if (ec || size > kMaxPluginFileBytes) return foreign;
  std::ifstream in(readers::FsPath(path), std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return foreign;
  if (!WrittenByPlugin(text)) return foreign;
  return std::nullopt;
}

}  // namespace kvaro::scorer
