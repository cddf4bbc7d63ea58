// Export runs through the plug-in: the entrant dialog at the start, the
// Cabrillo file and the "Output" box at every summary.
#include <gtest/gtest.h>

#include "export/entrant_dialog_ids.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

// Each test builds a fresh fake platform and plug-in, working in its own temporary directory.
class ExportRunTest : public TempDirTest {
 protected:
  // The dialog steps must be in place before ResetStats, because the entrant dialog opens at run
  // start. The period 41440.5 to 41441.5 gives the 2013-06-15 dates in the log.
  void StartRun(int exportFlag, std::vector<DialogStep> steps = {}) {
    platform.dialogSteps = std::move(steps);
    COleDateTime start{41440.5, COleDateTime::valid}, end{41441.5, COleDateTime::valid};
    plugin.ResetStats({exportFlag, "DL1KV", &start, &end, "DL", "EU"});
  }
  // The two contacts, one CW on 20 and one SSB on 40, score 8*(2+1) = 24.
  void Log() {
    for (const Contact& c :
         {Contact{"SV1ABC", "CW", "SV", "EU", "20"}, Contact{"K1ABC", "SSB", "K", "NA", "40"}}) {
      plugin.AddData(ArgsOf(c));
    }
  }
  std::int32_t Result() {
    std::int32_t result = 0;
    summary = plugin.GetResult(&result);
    return result;
  }
  // Only "\r\nQSO: " is counted, so header lines never match. Searching again from p+1 moves past
  // the hit just found.
  static int QsoLines(const std::string& log) {
    int n = 0;
    for (std::size_t p = log.find("\r\nQSO: "); p != std::string::npos;
         p = log.find("\r\nQSO: ", p + 1))
      ++n;
    return n;
  }

  FakePlatform platform;
  // The plug-in is constructed from platform, which is declared just before it, so the platform
  // already exists when the plug-in is built.
  Plugin plugin{platform};
  std::string summary;
};

TEST_F(ExportRunTest, ConfirmedRunWritesTheLogAtEverySummary) {
  StartRun(1, {{DialogStep::Type, IDC_CLUB, "RAAG"}, {DialogStep::Ok}});
  Log();
  // An export run reports -1 instead of the score. The summary text still carries the score.
  EXPECT_EQ(Result(), -1);
  ASSERT_EQ(platform.messages.size(), 1u);
  const ShownMessage& box = platform.messages[0];
  EXPECT_EQ(box.text, "File produced: DL1KV.cbr");
  EXPECT_EQ(box.caption, "Output");
  EXPECT_EQ(box.icon, MessageIcon::Information);
  EXPECT_EQ(box.owner, BoxOwner::ActiveWindow);
  EXPECT_NE(summary.find("Score: 8*(2+1) = 24"), std::string::npos) << summary;
  EXPECT_EQ(plugin.claimedScore(), 24);

  const std::string log = ReadFile("DL1KV.cbr");
  EXPECT_NE(log.find("\r\nCLAIMED-SCORE: 24\r\nCLUB: RAAG\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" 599 001    SV1ABC        599 002\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("QSO: 14025 PH 2013-06-15 1200 DL1KV"), std::string::npos) << log;
  EXPECT_EQ(QsoLines(log), 2);

  // A second summary in the same run writes each contact once, not twice.
  plugin.AddData(ArgsOf({"JA1ABC", "RTTY", "JA", "AS", "20"}));
  // The file is written again in full: three contacts give three QSO lines, not the earlier two
  // plus three.
  EXPECT_EQ(Result(), -1);
  EXPECT_EQ(QsoLines(ReadFile("DL1KV.cbr")), 3);
  EXPECT_EQ(platform.messages.size(), 2u);
}

TEST_F(ExportRunTest, NoExportWithoutAConfirmedDialog) {
  struct Case {
    int exportFlag;
    std::vector<DialogStep> steps;
  } cases[] = {{0, {}}, {1, {{DialogStep::Cancel}}}, {1, {{DialogStep::Fail}}}};
  for (const Case& c : cases) {
    StartRun(c.exportFlag, c.steps);
    Log();
    EXPECT_EQ(Result(), 24);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(fs::exists("DL1KV.cbr"));
    EXPECT_FALSE(fs::exists("cabrillo.ini"));
  }
  // Only the two runs with export flag 1 opened a dialog.
  EXPECT_EQ(platform.dialogTemplates.size(), 2u);  // no dialog for a run without export

  // The next confirmed run exports again.
  StartRun(1);
  Log();
  EXPECT_EQ(Result(), -1);
  EXPECT_EQ(QsoLines(ReadFile("DL1KV.cbr")), 2);
}

// A null result pointer skips only the score hand-back; the summary, the box and the file still
// come.
TEST_F(ExportRunTest, NullResultPointerStillExports) {
  StartRun(1);
  Log();
  EXPECT_NE(plugin.GetResult(nullptr), nullptr);
  EXPECT_EQ(platform.messages.size(), 1u);
  EXPECT_TRUE(fs::exists("DL1KV.cbr"));
}

}  // namespace
}  // namespace kvaro::test
