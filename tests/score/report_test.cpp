// The operator's report from a small log made for it: the points and why,
// the first prefixes and Greek stations, dupes, every check before sending,
// the best minutes and the breaks.
#include <gtest/gtest.h>

#include <string>

#include "tools/score/report.h"

namespace kvaro::score {
namespace {

constexpr double k17June2023 = 45094.0;

ReplayContact Qso(const std::string& call, const std::string& prefix, const std::string& region, double minute,
                  const std::string& sent, const std::string& received, const std::string& band = "20") {
  ReplayContact c;
  c.call = call;
  c.prefix = prefix;
  c.region = region;
  c.band = band;
  c.mode = "CW";
  c.time = k17June2023 + 0.5 + minute / 1440.0;
  c.exchgSent = sent;
  c.exchgReceived = received;
  return c;
}

TEST(Report, ExplainsEveryQsoAndListsTheChecks) {
  CountryFile countries;
  std::string error;
  ASSERT_TRUE(countries.Load("Greece: 20: 28: EU: 1: 2: 3: SV:\n  SV;\nGermany: 14: 28: EU: 1: 2: 3: DL:\n  DL;\n"
                             "United States: 5: 8: NA: 1: 2: 3: K:\n  K;\n",
                             error))
      << error;
  ReplayPlan plan;
  plan.ownCall = "DL1KV";
  plan.ownPrefix = "DL";
  plan.ownRegion = "EU";
  plan.start = plan.end = k17June2023;
  plan.contacts = {
      Qso("SV1ABC", "SV", "EU", 0, "001", "010"),
      Qso("K1ZZ", "K", "NA", 1, "002", "020"),
      Qso("K1ZY", "K", "NA", 2, "004", "030"),    // one edit from K1ZZ, which is logged twice
      Qso("K1ZZ", "K", "NA", 70, "003", "015"),   // a serial sent lower than before; K1ZZ's went down
      Qso("DL2AB", "DL", "EU", 71, "005", "040", "40"),
      Qso("QQ9QQ", "", "", 72, "006", "050", "40"),  // no such call
  };
  ReplayOutcome outcome;
  outcome.checks = {2, 2, 1, 0, 2, 2};
  outcome.summary =
      "\t TRIATHLON-DX-CONTEST  17.06-17.06.2023 \r\n\t\tContestant: DL1KV\r\nBand\tQSOs\tPoints\tCW\tSSB\tRTTY\tDXCC\t"
      "Greece\r\n40\t 2\t 4\t 2\t 0\t 0\t 2\t 0\r\n20\t 4\t 14\t 4\t 0\t 0\t 2\t 1\r\nTotal\t 6\t 18\t 6\t 0\t 0\t 4\t 1\r\n"
      "Score: 18*(4+1) = 90";
  const std::unordered_set<std::string> known = {"SV1ABC", "K1ZZ", "K1ZY", "DL2AB"};
  ReportInput input{"log.adi", "--report r.html log.adi", &plan, &outcome, &countries, &known, {"line 7: a note"},
                    std::nullopt, std::nullopt};
  const std::string page = ReportHtml(input);
  const auto has = [&page](const std::string& text) { return page.find(text) != std::string::npos; };
  EXPECT_TRUE(has("<b id=\"claimed-score\">90</b> = 18 points &times; (4 prefixes per band + 1 Greek stations per band)"));
  // Every QSO with its country, points and why, new prefix, new Greek station, dupe.
  EXPECT_TRUE(has("[\"2023-06-17 12:00\",\"20\",\"CW\",\"SV1ABC\",\"Greece\",\"EU\",5,\"Greek station, same continent\",1,1,0]"));
  EXPECT_TRUE(has("[\"2023-06-17 12:01\",\"20\",\"CW\",\"K1ZZ\",\"United States\",\"NA\",3,\"other continent\",1,0,0]"));
  EXPECT_TRUE(has("[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"United States\",\"NA\",3,\"other continent\",0,0,1]"));
  EXPECT_TRUE(has("[\"2023-06-17 13:11\",\"40\",\"CW\",\"DL2AB\",\"Germany\",\"EU\",1,\"own country\",1,0,0]"));
  // The checks, each with its QSO.
  EXPECT_TRUE(has("[\"2023-06-17 12:02\",\"20\",\"CW\",\"K1ZY\",\"near miss\",\"K1ZY is one edit from K1ZZ on this band\"]"));
  EXPECT_TRUE(has("[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"exchange\",\"K1ZZ sent 015 after 020 at 2023-06-17 12:01\"]"));
  EXPECT_TRUE(has("[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"serial\",\"sent 003 after 004\"]"));
  EXPECT_TRUE(has("[\"2023-06-17 13:12\",\"40\",\"CW\",\"QQ9QQ\",\"unknown call\",\"QQ9QQ is not in the super-check-partial list\"]"));
  EXPECT_FALSE(has("\"K1ZZ is one edit from K1ZY"));  // the call logged more often is not the suspect
  EXPECT_TRUE(has("<li>line 7: a note</li>"));
  // Three QSOs within ten minutes, and one break of 68 minutes.
  EXPECT_TRUE(has("<b id=\"best-10\">3 QSOs</b>"));
  EXPECT_TRUE(has("<b id=\"off-time\">1 h 08 min</b>1 break of 30 minutes or more"));
  EXPECT_TRUE(has("Made from <b>log.adi</b> by kvaro-score"));
  EXPECT_FALSE(has("src=\"http"));  // nothing is fetched
}

}  // namespace
}  // namespace kvaro::score
