// The operator's report as figures: the model of the small log, read without
// any markup.
#include "tools/scorer/report_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scorer/report_fixture.h"

namespace kvaro::scorer {
namespace {

TEST_F(ReportTest, ModelHoldsPointsMultipliersAndScoreOverTime) {
  const ReportModel m = BuildReportModel(input);
  EXPECT_EQ(m.bands, (std::vector<std::string>{"40", "20"}));
  ASSERT_TRUE(m.summary.score);
  EXPECT_EQ(m.summary.score->score, 90);
  ASSERT_EQ(m.qsos.size(), 6u);
  struct Expected {
    int points;
    PointsCase why;
    bool newPrefix, newGreek, dupe;
    long long scoreAfter;
  } expected[] = {
      {5, PointsCase::GreekSameContinent, true, true, false, 10},  // 5 points x (SV + SV1ABC)
      {3, PointsCase::OtherContinent, true, false, false, 24},     // 8 x 3
      {3, PointsCase::OtherContinent, false, false, false, 33},    // 11 x 3
      {3, PointsCase::OtherContinent, false, false, true,
       42},  // a dupe still counts, as the plug-in counts it
      {1, PointsCase::OwnCountry, true, false, false, 60},  // 15 x 4
      {3, PointsCase::OtherContinent, true, false, false,
       90},  // 18 x 5: the empty prefix is one too
  };
  for (std::size_t i = 0; i < m.qsos.size(); ++i) {
    const ReportQso& q = m.qsos[i];
    EXPECT_EQ(q.value.points, expected[i].points) << i;
    EXPECT_EQ(q.value.why, expected[i].why) << i;
    EXPECT_EQ(q.newPrefix, expected[i].newPrefix) << i;
    EXPECT_EQ(q.newGreek, expected[i].newGreek) << i;
    EXPECT_EQ(q.dupe, expected[i].dupe) << i;
    EXPECT_EQ(q.scoreAfter, expected[i].scoreAfter) << i;
  }
  EXPECT_EQ(m.bestScore, 90);
  // The plug-in's own counts per band: 20 m has K and SV, one Greek station.
  EXPECT_EQ(m.breakdown[1].prefixes, 2u);
  EXPECT_EQ(m.breakdown[1].greekStations, 1u);
  EXPECT_EQ(m.breakdown[0].continents.at("?"), 1);
}

TEST_F(ReportTest, ModelHoldsRatesBreaksAndChecks) {
  const ReportModel m = BuildReportModel(input);
  // The charts span the contest day; all six QSOs are in its 13th and 14th hours.
  EXPECT_EQ(m.perHour.size(), 24u);
  EXPECT_EQ(m.perHour[12][1], 3);
  EXPECT_EQ(m.perHour[13][0] + m.perHour[13][1], 3);
  EXPECT_EQ(m.shortWindow.qsos, 3u);
  EXPECT_EQ(m.longWindow.qsos, 3u);
  EXPECT_EQ(m.breaks, 1);  // 68 minutes between the 3rd and 4th QSO
  EXPECT_NEAR(m.offMinutes, 68.0, 1e-6);
  EXPECT_NEAR(m.onMinutes, 4.0, 1e-6);
  std::vector<std::string> kinds;
  for (const ReportCheck& c : m.checks) kinds.push_back(std::to_string(c.qso) + " " + c.kind);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"2 near miss", "3 exchange", "3 serial", "5 unknown call"}));

  // Without a list of known calls there is no check of unknown ones.
  input.knownCalls = nullptr;
  for (const ReportCheck& c : BuildReportModel(input).checks) EXPECT_NE(c.kind, "unknown call");
}

}  // namespace
}  // namespace kvaro::scorer
