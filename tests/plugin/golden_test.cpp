// The whole-file expectations of tests/golden, compared byte for byte: the
// session scripts of tests/sessions, which the Wine tests replay through
// KVARO.dll, run here through the native exports and must leave the same
// files. KVARO_UPDATE_GOLDEN=DIR writes the files into the folder DIR
// instead, an absolute path (the source tree's tests/golden to rewrite them).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export/entrant_dialog_ids.h"
#include "platform/posix_platform.h"
#include "plugin/entry_points.h"
#include "tests/support/temp_dir.h"
#include "tools/session/session_script.h"

namespace kvaro::test {
namespace {

const fs::path kSessions = fs::path(KVARO_SOURCE_DIR) / "tests" / "sessions";
const fs::path kGolden = fs::path(KVARO_SOURCE_DIR) / "tests" / "golden";

std::string PosixName(std::string name) {
  for (char& c : name) c = c == '\\' ? '/' : c;
  return name;
}

// Replays the lines of a session script that change the plug-in's state or
// its files through the native exports, as the host emulator replays them
// through the DLL. The operator accepts every message box.
void RunSession(const fs::path& script) {
  PosixPlatform& platform = NativePosixPlatform();
  platform.messageSink = [](const std::string&, const char*) {};
  std::vector<DialogStep> plan;
  std::string summary;
  session::ForEachLine(ReadFile(script), [&](int, const session::Fields& f) {
    const std::string& cmd = f[0];
    if (cmd == "write") {
      WriteFile(PosixName(f[1]), session::UnescapeText(f[2]));
    } else if (cmd == "readonly") {
      EXPECT_EQ(::chmod(PosixName(f[1]).c_str(), 0444), 0) << f[1];
    } else if (cmd == "dialog" && f[1] == "type") {
      plan.push_back({DialogStep::Type, std::atoi(f[2].c_str()), session::UnescapeText(f[3])});
    } else if (cmd == "dialog" && f[1] == "pick") {
      plan.push_back({DialogStep::Pick, IDC_CATEGORY, f[2]});
    } else if (cmd == "dialog" && f[1] == "press") {
      plan.push_back({f[2] == "ok" ? DialogStep::Ok : DialogStep::Cancel});
    } else if (const auto reset = session::ParseReset(f)) {
      COleDateTime start = reset->start, end = reset->end;
      platform.dialogSteps = std::exchange(plan, {});
      ResetStats0("", reset->exportFlag, reset->call.c_str(), &start, &end, "", "", "", "", "", "",
                  "", "", "", reset->prefix.c_str(), 0, 0, 0, 0.0, 0.0, "", reset->region.c_str(),
                  "");
    } else if (const auto c = session::ParseContact(f)) {
      COleDateTime time = c->time;
      const auto call = cmd == "add" ? &AddData0 : &RemoveData0;
      call("", c->call.c_str(), &time, &time, &time, &time, 0, c->freqHz, c->mode.c_str(),
           c->rstSent.c_str(), c->rstReceived.c_str(), c->exchgSent.c_str(),
           c->exchgReceived.c_str(), "", "", "", "", "", "", "", "", "", c->prefix.c_str(), 0, 0, 0,
           0.0, 0.0, "", c->region.c_str(), "", c->band.c_str(), "");
    } else if (cmd == "result") {
      int result = 0;
      summary = GetResult0(&result);
    } else if (cmd == "save") {
      WriteFile(f[1], summary);
    }
    // The other lines (names, sets, checks, dialog pictures, ...) only ask.
    return true;
  });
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
  // KVARO_UPDATE_GOLDEN=DIR writes it into DIR under the golden file's name.
  void ExpectGolden(const std::vector<std::pair<std::string, std::string>>& files) {
    const char* update = std::getenv("KVARO_UPDATE_GOLDEN");
    for (const auto& [left, golden] : files) {
      ASSERT_TRUE(fs::exists(left)) << left;
      if (update && *update) {
        WriteFile(fs::path(update) / golden, ReadFile(left));
      } else {
        EXPECT_EQ(ReadFile(left), ReadFile(kGolden / golden))
            << left << " differs from tests/golden/" << golden;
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
