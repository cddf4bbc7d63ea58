#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/readers/call_similarity.h"
#include "tools/checker/cross_check.h"

namespace kvaro::checker {
namespace {

using readers::MayBeMiscopied;
using readers::MorseSimilar;

TEST(CallSimilarity, Table) {
  struct Case {
    const char *logged, *sent;
    bool cw, miscopied;
  } cases[] = {
      {"DL1ABD", "DL1ABC", false, true},   // one letter changed
      {"DL1AB", "DL1ABC", false, true},    // one dropped
      {"DL1ABCC", "DL1ABC", false, true},  // one added
      {"DL1ACB", "DL1ABC", false, false},  // two changed
      {"DL1ABC", "DL1ABC", true, false},   // the same call is no miscopy
      {"K1AB", "K1ETB", true, true},       // E and T run together into A
      {"K1AB", "K1ETB", false, false},     // only on CW
      {"K1ETB", "K1AB", true, true},       // and apart
      {"SV1XYZ", "SV1AET", true, false},   // neither
      {"KS1AB", "K1AB", false, true},      // one letter added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayBeMiscopied(c.logged, c.sent, c.cw), c.miscopied) << c.logged << " for " << c.sent;
  }
  EXPECT_TRUE(MorseSimilar("EEE", "S"));
  EXPECT_FALSE(MorseSimilar("O", "E"));
}

// A log of lines "TIME CALL RCVD_EXCH [MODE] [X]" for the test's contest:
// 20 m, reports 599, sent exchanges numbered from 1.
struct Line {
  int minute;
  std::string call, rcvd, mode = "CW";
  bool x = false;
};

Entrant Log(const std::string& callsign, const std::vector<Line>& lines, int clockOffset = 0) {
  Entrant e;
  e.file = callsign + ".log";
  e.log.callsign = callsign;
  int serial = 0;
  for (const Line& l : lines) {
    readers::CabrilloQso q;
    q.line = e.log.qsos.size() + 10;
    q.readable = true;
    q.xQso = l.x;
    q.freqKhz = 14025;
    q.band = "20m";
    q.mode = l.mode;
    q.time = 45000.5 + (l.minute + clockOffset) / 1440.0;
    q.sentCall = callsign;
    q.sentRst = q.rcvdRst = "599";
    q.sentExch = std::to_string(++serial);
    q.call = l.call;
    q.rcvdExch = l.rcvd;
    e.log.qsos.push_back(q);
  }
  return e;
}

TEST(CrossCheck, EveryStatusFromAHandMadeContest) {
  std::vector<Entrant> logs = {
      Log("AA1A", {{0, "BB2B", "1"},          // good
                   {5, "BB2B", "1"},          // dupe
                   {10, "CC3C", "9"},         // busted exchange: CC3C sent 1
                   {20, "DD4X", "1"},         // busted call: DD4D was worked
                   {30, "CC3C", "3", "SSB"},  // NIL: CC3C has no SSB QSO
                   {40, "ZZ9ZZ", "5"},        // unique: no log holds ZZ9ZZ
                   {50, "NO1LOG", "7"},       // good: a station without a log that others worked
                   {-120, "BB2B", "8"},       // out of period
                   {60, "EE5E", "2", "CW", true}}),  // an X-QSO line
      Log("BB2B", {{1, "AA1A", "1"}, {52, "NO1LOG", "3"}}),
      Log("CC3C", {{11, "AA1A", "3"}}, 7),  // a clock seven minutes fast
      Log("DD4D", {{21, "AA1A", "4"}}),
      Log("EE5E", {{61, "AA1A", "9"}}),
  };
  CheckOptions options;
  options.period = {45000.5, 45001.5};
  const CrossCheckResult r = CrossCheck(logs, options);
  const auto status = [&r](std::size_t log, std::size_t qso) {
    return std::string(kStatusNames[static_cast<std::size_t>(r.verdicts[log][qso].status)]);
  };
  EXPECT_EQ(status(0, 0), "good");
  EXPECT_EQ(status(0, 1), "dupe");
  EXPECT_EQ(status(0, 2), "busted-exchange");
  EXPECT_EQ(status(0, 3), "busted-call");
  EXPECT_EQ(r.verdicts[0][3].corrected, "DD4D");
  EXPECT_EQ(status(0, 4), "nil");
  EXPECT_EQ(status(0, 5), "unique");
  EXPECT_EQ(status(0, 6), "good");
  EXPECT_EQ(status(0, 7), "out-of-period");
  EXPECT_EQ(status(0, 8), "x-qso");
  // The other sides, which logged correctly, keep their QSOs; an X-QSO line
  // is evidence for the other station.
  EXPECT_EQ(status(1, 0), "good");
  EXPECT_EQ(r.verdicts[1][0].matchLog, 0);
  EXPECT_EQ(r.verdicts[1][0].matchQso, 0u);
  EXPECT_EQ(status(2, 0), "good");
  EXPECT_EQ(status(3, 0), "good");
  EXPECT_EQ(r.verdicts[3][0].matchLog, 0);
  EXPECT_EQ(status(4, 0), "good");
  EXPECT_EQ(r.offsetMinutes[2] - r.offsetMinutes[0], 7);
}

}  // namespace
}  // namespace kvaro::checker
