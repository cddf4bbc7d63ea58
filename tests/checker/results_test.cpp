// The penalty arithmetic of the checked score, each band's figures and the
// uniques policy.
#include "tools/checker/results.h"

#include <gtest/gtest.h>

#include "base/utc_minute.h"

#include <tuple>

#include "base/date_text.h"
#include "tools/readers/file_text.h"

namespace kvaro::checker {
namespace {

TEST(Results, PenaltyTakesPointsOffAndNeverBelowZero) {
  struct Case {
    long long points;
    double lost;
    long long expectedPoints;
  } cases[] = {{100, 0.0, 100}, {100, 10.4, 90}, {100, 10.5, 89}, {100, 250.0, 0}};
  for (const Case& c : cases) {
    const LogScore s = WithPenalty({c.points, 7, c.points * 7}, c.lost);
    EXPECT_EQ(s.points, c.expectedPoints) << c.lost;
    EXPECT_EQ(s.multipliers, 7);
    EXPECT_EQ(s.score, c.expectedPoints * 7) << c.lost;
  }
}

// DL1KV's log on two bands, its verdicts set by hand: a European station
// scores 5 points for a Greek one (a multiplier for its prefix and one for
// the Greek call) and 3 for an American (one for the prefix).
class BandResults : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> cty = readers::ReadFileText(readers::kDebianCountryFile);
    ASSERT_TRUE(cty);
    std::string error;
    ASSERT_TRUE(countries.Load(*cty, error)) << error;
    logs.push_back({"a.log", readers::ReadCabrillo(
                                 "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n"
                                 "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\n"
                                 "QSO: 14012 CW 2013-06-15 1301 DL1KV 599 002 K1ZZ 599 011\n"
                                 "QSO: 14012 CW 2013-06-15 1302 DL1KV 599 003 K1ZY 599 012\n"
                                 "QSO: 7012 CW 2013-06-15 1400 DL1KV 599 004 SV1ABC 599 020\n"
                                 "QSO: 7012 CW 2013-06-15 1401 DL1KV 599 005 K1ZY 599 013\n"
                                 "END-OF-LOG:\n",
                                 period)});
    ASSERT_EQ(logs[0].log.qsos.size(), 5u);
    cross.verdicts = {std::vector<Verdict>(5)};
    cross.verdicts[0][1].status = Status::Unique;
    cross.verdicts[0][2].status = Status::Nil;
    cross.verdicts[0][4].status = Status::BustedCall;
    cross.offsetMinutes = {0};
  }

  readers::CabrilloPeriod period{*ParseCabrilloMinute("2013-06-15", "1200"),
                                 *ParseCabrilloMinute("2013-06-16", "1159")};
  readers::CountryFile countries;
  std::vector<Entrant> logs;
  CrossCheckResult cross;
};

TEST_F(BandResults, EachBandAndTheUniquesPolicy) {
  const struct Case {
    Uniques uniques;
    double penalty;
    std::vector<BandResult> bands;
    LogScore checked;
    std::size_t penalties;
  } cases[] = {
      // 20m: SV1ABC good, K1ZZ unique, K1ZY nil; 40m: SV1ABC good, K1ZY busted.
      {Uniques::Credit, 0, {{"40m", 2, 1, 8, 5, 3, 2}, {"20m", 3, 2, 11, 8, 3, 3}}, {13, 5, 65}, 0},
      {Uniques::Remove, 0, {{"40m", 2, 1, 8, 5, 3, 2}, {"20m", 3, 1, 11, 5, 3, 2}}, {10, 4, 40}, 0},
      // Each NIL and busted call costs its 3 points once more.
      {Uniques::Credit, 1, {{"40m", 2, 1, 8, 5, 3, 2}, {"20m", 3, 2, 11, 8, 3, 3}}, {7, 5, 35}, 2},
      {Uniques::Remove, 1, {{"40m", 2, 1, 8, 5, 3, 2}, {"20m", 3, 1, 11, 5, 3, 2}}, {4, 4, 16}, 2},
  };
  for (const Case& c : cases) {
    replay::PluginScorer scorer(countries, period);
    const std::vector<EntrantResult> results =
        Results(logs, cross, {c.penalty, c.uniques}, scorer, [](std::size_t, std::size_t) {});
    ASSERT_EQ(results.size(), 1u);
    const EntrantResult& r = results[0];
    const std::string name =
        (c.uniques == Uniques::Credit ? "credit, penalty " : "remove, penalty ") +
        std::to_string(c.penalty);
    ASSERT_EQ(r.bands.size(), c.bands.size()) << name;
    for (std::size_t b = 0; b < c.bands.size(); ++b) {
      const BandResult &got = r.bands[b], &want = c.bands[b];
      EXPECT_EQ(got.band, want.band) << name;
      EXPECT_EQ(std::tie(got.claimedQsos, got.checkedQsos, got.claimedPoints, got.checkedPoints,
                         got.claimedMultipliers, got.checkedMultipliers),
                std::tie(want.claimedQsos, want.checkedQsos, want.claimedPoints, want.checkedPoints,
                         want.claimedMultipliers, want.checkedMultipliers))
          << name << " " << want.band;
    }
    // The bands add up to the log's own score.
    ASSERT_TRUE(r.claimed && r.checked) << name;
    EXPECT_EQ(r.claimed->points, 19) << name;
    EXPECT_EQ(r.claimed->multipliers, 6) << name;
    EXPECT_EQ(std::tie(r.checked->points, r.checked->multipliers, r.checked->score),
              std::tie(c.checked.points, c.checked.multipliers, c.checked.score))
        << name;
    EXPECT_EQ(r.penalties.size(), c.penalties) << name;
    for (const PenaltyLine& p : r.penalties) EXPECT_EQ(p.points, 3.0) << name;
    // The unique is counted as a unique either way.
    EXPECT_EQ(r.counts[static_cast<std::size_t>(Status::Unique)], 1u) << name;
  }
}

}  // namespace
}  // namespace kvaro::checker
