// The operator's report as figures: the model of the small log, read without
// any markup.
#include "tools/scorer/report_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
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
  EXPECT_EQ(m.offMinutes.count(), 68);
  EXPECT_EQ(m.onMinutes.count(), 4);
  std::vector<std::string> kinds;
  for (const ReportCheck& c : m.checks) kinds.push_back(std::to_string(c.qso) + " " + c.kind);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"2 near miss", "3 exchange", "3 serial", "5 unknown call"}));

  // Without a list of known calls there is no check of unknown ones.
  input.knownCalls = nullptr;
  for (const ReportCheck& c : BuildReportModel(input).checks) EXPECT_NE(c.kind, "unknown call");
}

// Logs that would make the page draw millions of columns or compare calls
// without end: the charts keep to the period and a week at most, and the
// near-miss check to calls of a call's length and a few candidates each.
TEST_F(ReportTest, ChartsAndChecksStayBoundedOnHostileLogs) {
  const double year1900 = 2.0, year9999 = 2958465.0;  // OLE days of 1900-01-01 and 9999-12-31
  struct Case {
    const char* what;
    std::vector<double> times;  // OLE dates of the QSOs
    std::optional<double> start, end;
    std::size_t hours, outside;
  } const cases[] = {
      {"two QSOs eight thousand years apart",
       {year1900, year9999},
       std::nullopt,
       std::nullopt,
       kMaxChartHours,
       1},
      {"a period of eight thousand years around one day's QSOs",
       {k17June2023 + 0.5, k17June2023 + 0.75},
       year1900,
       year9999,
       7,
       0},
      {"a QSO before a given day",
       {k17June2023 - 1, k17June2023 + 0.5},
       k17June2023,
       k17June2023,
       24,
       1},
  };
  for (const Case& c : cases) {
    plan.contacts.clear();
    for (double t : c.times) {
      plan.contacts.push_back(Qso("K1ZZ", "K", "NA", 0, "1", "1"));
      plan.contacts.back().time = t;
      plan.contacts.back().minute = MinuteOfOleDate(t);
    }
    plan.start = std::floor(c.times.front());
    plan.end = std::floor(c.times.back());
    outcome.checks.assign(plan.contacts.size(), 1);
    const auto day = [](const std::optional<double>& d) {
      return d ? std::optional<UtcMinute>(MinuteOfOleDate(*d)) : std::nullopt;
    };
    input.periodStart = day(c.start);
    input.periodEnd = day(c.end);
    const ReportModel m = BuildReportModel(input);
    EXPECT_EQ(m.perHour.size(), c.hours) << c.what;
    EXPECT_EQ(m.outsideCharts, c.outside) << c.what;
  }
}

TEST_F(ReportTest, NearMissesAreBoundedAndTheMostLoggedCallWins) {
  plan.contacts.clear();
  // A call of 100,000 characters and its neighbour: no variants stored.
  plan.contacts.push_back(Qso(std::string(100000, 'K'), "K", "NA", 0, "1", "1"));
  plan.contacts.push_back(Qso(std::string(99999, 'K'), "K", "NA", 1, "2", "2"));
  // 2,000 calls one character apart, K1A0000 to K1A1999; and K1A0000 once
  // more, logged as often as K1A0001 twice.
  for (int i = 0; i < 2000; ++i) {
    char call[16];
    std::snprintf(call, sizeof call, "K1A%04d", i);
    plan.contacts.push_back(Qso(call, "K", "NA", 2 + i, "1", "1"));
  }
  plan.contacts.push_back(Qso("K1A0000", "K", "NA", 3000, "1", "1"));
  plan.contacts.push_back(Qso("K1A0001", "K", "NA", 3001, "1", "1"));
  outcome.checks.assign(plan.contacts.size(), 1);
  input.knownCalls = nullptr;
  const ReportModel m = BuildReportModel(input);
  std::map<std::string, std::string> nearMiss;
  for (const ReportCheck& c : m.checks) {
    if (c.kind == "near miss") nearMiss[m.qsos[c.qso].contact->call] = c.text;
  }
  EXPECT_EQ(nearMiss.count(std::string(99999, 'K')), 0u);
  EXPECT_EQ(nearMiss.count(std::string(100000, 'K')), 0u);
  // The calls logged twice are each other's nearest; the rest point at one of them.
  EXPECT_EQ(nearMiss["K1A0000"], "K1A0000 is one edit from K1A0001 on this band");
  EXPECT_EQ(nearMiss["K1A0001"], "K1A0001 is one edit from K1A0000 on this band");
  EXPECT_EQ(nearMiss["K1A1234"], "K1A1234 is one edit from K1A0234 on this band");
  EXPECT_EQ(nearMiss.size(), 2000u);
}

}  // namespace
}  // namespace kvaro::scorer
