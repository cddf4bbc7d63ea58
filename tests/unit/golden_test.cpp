// The whole-file expectations of tests/golden, compared byte for byte: the
// session scripts of tests/sessions, which the Wine tests replay through
// KVARO.dll, run here through the native exports and must leave the same
// files. KVARO_UPDATE_GOLDEN=1 writes the files into tests/golden instead.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export/entrant_dialog_ids.h"
#include "platform/posix_platform.h"
#include "plugin/exports.h"
#include "tests/unit/temp_dir.h"

namespace kvaro::test {
namespace {

const fs::path kSessions = fs::path(KVARO_SOURCE_DIR) / "tests" / "sessions";
const fs::path kGolden = fs::path(KVARO_SOURCE_DIR) / "tests" / "golden";

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Script texts write CR, LF, tab and backslash as \r, \n, \t and \\.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] == '\\' && i + 1 < text.size() ? text[++i] : '\0';
    out += c == '\0' ? text[i] : c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

std::string PosixName(std::string name) {
  for (char& c : name) c = c == '\\' ? '/' : c;
  return name;
}

COleDateTime Date(const std::string& field) {
  if (field == "null") return {0.0, COleDateTime::null};
  if (field == "invalid") return {0.0, COleDateTime::invalid};
  return {std::strtod(field.c_str(), nullptr), COleDateTime::valid};
}

// Replays the lines of a session script that change the plug-in's state or
// its files through the native exports, as the host emulator replays them
// through the DLL. The operator accepts every message box.
void RunSession(const fs::path& script) {
  PosixPlatform& platform = NativePosixPlatform();
  platform.messageSink = [](const std::string&, const char*) {};
  std::vector<DialogStep> plan;
  std::string summary;
  std::istringstream lines(ReadFile(script));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Fields(line);
    const std::string& cmd = f[0];
    if (cmd == "write") {
      WriteFile(PosixName(f[1]), Unescaped(f[2]));
    } else if (cmd == "readonly") {
      ASSERT_EQ(::chmod(PosixName(f[1]).c_str(), 0444), 0) << line;
    } else if (cmd == "dialog" && f[1] == "type") {
      plan.push_back({DialogStep::Type, std::atoi(f[2].c_str()), Unescaped(f[3])});
    } else if (cmd == "dialog" && f[1] == "pick") {
      plan.push_back({DialogStep::Pick, IDC_CATEGORY, f[2]});
    } else if (cmd == "dialog" && f[1] == "press") {
      plan.push_back({f[2] == "ok" ? DialogStep::Ok : DialogStep::Cancel});
    } else if (cmd == "reset") {
      COleDateTime start = Date(f[3]), end = Date(f[4]);
      platform.dialogSteps = std::exchange(plan, {});
      ResetStats0("", std::atoi(f[1].c_str()), f[2].c_str(), &start, &end, "", "", "", "", "", "", "", "", "",
                  f[5].c_str(), 0, 0, 0, 0.0, 0.0, "", f[6].c_str(), "");
    } else if (cmd == "add" || cmd == "remove") {
      COleDateTime time = Date(f[2]);
      const auto call = cmd == "add" ? &AddData0 : &RemoveData0;
      call("", f[1].c_str(), &time, &time, &time, &time, 0, static_cast<unsigned>(std::stoul(f[3])), f[4].c_str(),
           f[5].c_str(), f[6].c_str(), f[7].c_str(), f[8].c_str(), "", "", "", "", "", "", "", "", "", f[9].c_str(),
           0, 0, 0, 0.0, 0.0, "", f[10].c_str(), "", f[11].c_str(), "");
    } else if (cmd == "result") {
      int result = 0;
      summary = GetResult0(&result);
    } else if (cmd == "save") {
      WriteFile(f[1], summary);
    }
    // The other lines (names, sets, checks, dialog pictures, ...) only ask.
  }
  platform.messageSink = nullptr;
  platform.dialogSteps.clear();
}

class GoldenTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("Plugins");
  }

  // Compares each file the session left with its golden file, or with
  // KVARO_UPDATE_GOLDEN=1 writes it there.
  void ExpectGolden(const std::vector<std::pair<std::string, std::string>>& files) {
    const char* update = std::getenv("KVARO_UPDATE_GOLDEN");
    for (const auto& [left, golden] : files) {
      ASSERT_TRUE(fs::exists(left)) << left;
      if (update && std::string(update) == "1") {
        WriteFile(kGolden / golden, ReadFile(left));
      } else {
        EXPECT_EQ(ReadFile(left), ReadFile(kGolden / golden)) << left << " differs from tests/golden/" << golden;
      }
    }
  }
};

TEST_F(GoldenTest, HostProtocol) {
  RunSession(kSessions / "host_protocol.txt");
  ExpectGolden({{"worked_example.txt", "worked_example.txt"},
                {"worked_example_greek.txt", "worked_example_greek.txt"},
                {"Plugins/KVARO.ini", "host_protocol.ini"}});
}

TEST_F(GoldenTest, ExportRun) {
  RunSession(kSessions / "export_run.txt");
  ExpectGolden({{"SV1ABC_P.cbr", "export_run.cbr"},
                {"Plugins/KVARO.ini", "export_run.ini"},
                {"cabrillo.ini", "export_run.cabrillo.ini"}});
}

}  // namespace
}  // namespace kvaro::test
