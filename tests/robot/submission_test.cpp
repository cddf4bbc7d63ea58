// An upload read as a contest log: what is refused and why, and what a
// receipt shows of a log that is taken.
#include "tools/robot/submission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/robot/robot_logs.h"

namespace kvaro::test {
namespace {

using robot::LogFacts;
using robot::ReadSubmission;
using robot::Refusal;

std::string Repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

class SubmissionTest : public ::testing::Test {
 protected:
  std::variant<LogFacts, Refusal> Read(const std::string& bytes, std::size_t maxQsoLines = 1000) {
    return ReadSubmission("up.log", bytes, TestPeriod(), maxQsoLines, scorer_);
  }
  replay::PluginScorer scorer_{Countries(), TestPeriod()};
};

TEST_F(SubmissionTest, RefusesWhatIsNoGoodCabrilloLog) {
  const std::string withErrors =
      "START-OF-LOG: 3.0\nCALLSIGN: SV1AAA\n"
      "QSO: 14025 CW 2023-06-17 1300 SV1AAA 599 001 DL1ABC 599 011\n"
      "QSO: 14025 CW 2023-13-17 1301 SV1AAA 599 002 K1ZZ 599 012\n"
      "END-OF-LOG:\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;     // a part of the one sentence
    const char* firstLine;  // of the listed problems, or nullptr for none
  } cases[] = {
      {"empty", "", "The log is empty", nullptr},
      {"blank", " \r\n\t\n", "The log is empty", nullptr},
      {"binary", std::string("PK\x03\x04\0\0\x14", 7), "This is no text file", nullptr},
      {"ADIF", "Exported by a logger <EOH>\n<CALL:5>DL1AB <EOR>\n", "kvaro-score --export",
       nullptr},
      {"ADIF without a header", "<call:5>DL1AB<qso_date:8>20230617<eor>", "This is an ADIF file",
       nullptr},
      {"other text", "Dear committee,\nhere is my log.\n",
       "it has no START-OF-LOG: line, nor CALLSIGN: and QSO: lines", nullptr},
      {"errors", withErrors, "The log has errors", "up.log:4: error:"},
      {"no callsign", "START-OF-LOG: 3.0\nEND-OF-LOG:\n", "", ""},
      // A category the contest does not know: refused with the allowed values and the line.
      {"category", "START-OF-LOG: 2.0\nCALLSIGN: SV1AAA\nCATEGORY: SOAB\nEND-OF-LOG:\n",
       "The log has errors",
       "up.log:3: error: CATEGORY \"SOAB\" is none of the contest's categories (SOABAM, SOABRTTY, "
       "SOABSSB, SOABCW) and no Cabrillo category"},
      // Past the committee's limit of QSO lines (1,000 here), in any line ending, or past
      // the lines a log holds besides: refused before the log is read.
      {"QSO lines", "START-OF-LOG: 3.0\nCALLSIGN: SV1AAA\n" + Repeated(" qso: 1\r", 1001),
       "The log has 1001 QSO lines; the robot takes logs of at most 1000", nullptr},
      {"other lines", "START-OF-LOG: 3.0\nCALLSIGN: SV1AAA\n" + Repeated("SOAPBOX: hi\r\n", 10'001),
       "10003 lines that are no QSO lines", nullptr},
  };
  for (const auto& c : cases) {
    const auto read = Read(c.bytes);
    const Refusal* refusal = std::get_if<Refusal>(&read);
    ASSERT_NE(refusal, nullptr) << c.name;
    EXPECT_NE(refusal->reason.find(c.reason), std::string::npos)
        << c.name << ": " << refusal->reason;
    if (!c.firstLine) {
      EXPECT_TRUE(refusal->errors.empty()) << c.name;
    } else {
      ASSERT_FALSE(refusal->errors.empty()) << c.name;
      EXPECT_EQ(refusal->errors[0].rfind(c.firstLine, 0), 0u)
          << c.name << ": " << refusal->errors[0];
    }
  }
}

TEST_F(SubmissionTest, ReadsALogWithItsCategoryLinesAndRecomputedScore) {
  const auto read = Read(CabrilloLog("SV1AAA", 12, "999"));
  const LogFacts* facts = std::get_if<LogFacts>(&read);
  ASSERT_NE(facts, nullptr) << std::get<Refusal>(read).reason;
  EXPECT_EQ(facts->callsign, "SV1AAA");
  EXPECT_EQ(facts->category, "SOABCW");  // one operator, all bands, CW: the contest's own
  EXPECT_EQ(facts->qsoLines, 12);
  EXPECT_EQ(facts->claimedHeader, 999);
  EXPECT_EQ(facts->workedCalls.size(), 12u);
  EXPECT_TRUE(std::is_sorted(facts->workedCalls.begin(), facts->workedCalls.end()));
  // What the plug-in's core makes of the log, as kvaro-check scores it.
  const std::string text = CabrilloLog("SV1AAA", 12, "999");
  const std::optional<replay::LogScore> score =
      scorer_.Score(readers::ReadCabrillo(text, TestPeriod()));
  ASSERT_TRUE(score);
  EXPECT_GT(score->score, 0);
  EXPECT_EQ(facts->claimedRecomputed, score->score);
  // The file as the plug-in writes it: its category is the contest's own,
  // and no warning.
  std::string own = text;
  const std::size_t tags = own.find("CATEGORY-OPERATOR"), qsos = own.find("CLAIMED-SCORE");
  own.replace(tags, qsos - tags, "CATEGORY: SOABAM\r\n");
  own.replace(own.find("3.0"), 3, "2.0");
  const auto plugin = Read(own);
  ASSERT_TRUE(std::holds_alternative<LogFacts>(plugin));
  EXPECT_EQ(std::get<LogFacts>(plugin).category, "SOABAM");
  EXPECT_EQ(std::get<LogFacts>(plugin).warnings, std::vector<std::string>{});
}

TEST_F(SubmissionTest, AWarningDoesNotRefuseTheLog) {
  std::string log = CabrilloLog("SV1AAA", 3);
  // A QSO a day after the period.
  log.insert(log.find("END-OF-LOG:"),
             "QSO: 14025 CW 2023-06-20 1300 SV1AAA 599 004 G4XYZ 599 044\r\n");
  const auto read = Read(log);
  const LogFacts* facts = std::get_if<LogFacts>(&read);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->qsoLines, 4);
  ASSERT_EQ(facts->warnings.size(), 1u);
  EXPECT_EQ(facts->warnings[0], "up.log:10: warning: outside the contest period");
}

}  // namespace
}  // namespace kvaro::test
