#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/readers/call_similarity.h"
#include "tools/checker/cross_check.h"
#include "tools/checker/rules/rules.h"
#include "tools/checker/rulings.h"
#include "tools/readers/known_calls.h"

namespace kvaro::checker {
namespace {

using readers::MayBeMiscopied;
using readers::MorseSimilar;

TEST(CallSimilarity, Table) {
  struct Case {
    const char *logged, *sent;
    bool cw, miscopied;
  } cases[] = {
      {"DL1ABD", "DL1ABC", false, true},    // one letter changed
      {"DL1AB", "DL1ABC", false, true},     // one dropped
      {"DL1ABCC", "DL1ABC", false, true},   // one added
      {"DL1ACB", "DL1ABC", false, true},    // two neighbours swapped: one slip
      {"DL1AXY", "DL1ABC", false, false},   // two changed
      {"DL1ABC/P", "DL1ABC", false, true},  // a portable suffix dropped
      {"DL1ABC/M", "DL1ABC/P", false, true},
      {"DL1ABC/X", "DL1ABC", false, false},  // no portable suffix
      {"DL1ABC", "DL1ABC", true, false},     // the same call is no miscopy
      {"K1AB", "K1ETB", true, true},         // E and T run together into A
      {"K1AB", "K1ETB", false, false},       // only on CW
      {"K1ETB", "K1AB", true, true},         // and apart
      {"SV1XYZ", "SV1AET", true, false},     // neither
      {"KS1AB", "K1AB", false, true},        // one letter added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayBeMiscopied(c.logged, c.sent, c.cw), c.miscopied) << c.logged << " for " << c.sent;
  }
  struct Distance {
    const char *a, *b;
    std::size_t edits;
  } distances[] = {
      {"K1ABC", "K1ABC", 0}, {"K1ABC", "K1ACB", 1}, {"K1ABC", "K1AB", 1},
      {"K1ABC", "K1XBY", 2}, {"K1ABC", "K1BAX", 2}, {"K1ABC", "W9XYZ", 3},
  };
  for (const Distance& d : distances) {
    EXPECT_EQ(readers::EditDistance(d.a, d.b, 2), d.edits) << d.a << " " << d.b;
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
  std::string band = "20m";
  std::uint32_t khz = 14025;
  std::string rcvdRst = "599";
};

// The test contest's first minute: 2023-03-15 1200.
UtcMinute Start() { return MinuteOfOleDate(45000.5); }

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
    q.freqKhz = l.khz;
    q.band = l.band;
    q.mode = l.mode;
    q.minute = Start() + std::chrono::minutes{l.minute + clockOffset};
    q.sentCall = callsign;
    q.sentRst = "599";
    q.rcvdRst = l.rcvdRst;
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
      Log("CC3C", {{11, "AA1A", "3"}}, 3),  // a clock three minutes fast, too few QSOs to move it
      Log("DD4D", {{21, "AA1A", "4"}}),
      Log("EE5E", {{61, "AA1A", "9"}}),
  };
  CheckOptions options;
  options.period = {Start(), Start() + std::chrono::days{1}};
  const CrossCheckResult r = CrossCheck(logs, options);
  const auto status = [&r](std::size_t log, std::size_t qso) {
    return std::string(kStatusNames[static_cast<std::size_t>(r.verdicts[log][qso].status)]);
  };
  EXPECT_EQ(status(0, 0), "good");
  EXPECT_EQ(status(0, 1), "dupe");
  EXPECT_EQ(status(0, 2), "busted-exchange");
  EXPECT_EQ(status(0, 3), "busted-call");
  EXPECT_EQ(r.verdicts[0][3].corrected(), "DD4D");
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
  EXPECT_EQ(r.offsetMinutes[2], 0);
}

// One hand-made contest per rule of real errors; each line's status as a
// committee would judge it.
class CrossCheckRules : public ::testing::Test {
 protected:
  std::string Status(std::size_t log, std::size_t qso) const {
    return kStatusNames[static_cast<std::size_t>(result.verdicts[log][qso].status)];
  }
  void Check(const std::vector<Entrant>& logs) { result = CrossCheck(logs, options); }
  CheckOptions options = [] {
    CheckOptions o;
    o.period = {Start(), Start() + std::chrono::days{1}};
    return o;
  }();
  CrossCheckResult result;
};

TEST_F(CrossCheckRules, BustsOfTwoEditsAndSwapsAndTheCandidateThatFitsBest) {
  Check({
      Log("AA1A", {{10, "B2BB", "1"},    // BB2B with two characters swapped: one slip
                   {20, "CX3Y", "1"},    // CC3C with two changed, in the same minute
                   {40, "DX4Y", "1"}}),  // DD4D with two changed, four minutes apart
      Log("BB2B", {{10, "AA1A", "1"}}),
      Log("CC3C", {{20, "AA1A", "2"}}),
      Log("DD4D", {{44, "AA1A", "3"}}),
  });
  EXPECT_EQ(Status(0, 0), "busted-call");
  EXPECT_EQ(result.verdicts[0][0].corrected(), "BB2B");
  EXPECT_EQ(Status(0, 1), "busted-call");
  EXPECT_EQ(result.verdicts[0][1].corrected(), "CC3C");
  EXPECT_EQ(Status(0, 2), "unique");  // two edits need the times within half the window
  EXPECT_EQ(Status(3, 0), "nil");
  EXPECT_EQ(result.verdicts[0][2].possibleCalls(), std::vector<std::string>{});
  // Of two lines that may be the miscopy of EE5E's call, the one on EE5E's
  // frequency wins over the nearer one in time.
  Check({
      Log("AA1A", {{50, "EE5F", "1", "CW", false, "20m", 14030},
                   {52, "EE5G", "2", "CW", false, "20m", 14001}}),
      Log("EE5E", {{51, "AA1A", "2", "CW", false, "20m", 14001}}),
  });
  EXPECT_EQ(Status(0, 0), "unique");
  EXPECT_EQ(result.verdicts[0][0].possibleCalls(), std::vector<std::string>{"EE5E"});
  EXPECT_EQ(Status(0, 1), "busted-call");
  EXPECT_EQ(Status(1, 0), "good");
}

TEST_F(CrossCheckRules, AClockThatJumpsIsCorrectedAsABlock) {
  // FF6F's clock jumps an hour ahead after its sixth QSO; ten stations
  // worked it, each logging the right time, as HH0H's log shows.
  std::vector<Line> jumped, reference;
  std::vector<Entrant> logs(1);
  for (int k = 0; k < 10; ++k) {
    const std::string call = "GG" + std::to_string(k) + "G";
    jumped.push_back({10 + 5 * k + (k >= 6 ? 60 : 0), call, "1"});
    reference.push_back({12 + 5 * k, call, "2"});
    logs.push_back(Log(call, {{10 + 5 * k, "FF6F", std::to_string(k + 1)},
                              {12 + 5 * k, "HH0H", std::to_string(k + 1)}}));
  }
  logs[0] = Log("FF6F", jumped);
  logs.push_back(Log("HH0H", reference));
  Check(logs);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(Status(0, k), "good") << k;
    EXPECT_EQ(Status(k + 1, 0), "good") << k;
    EXPECT_EQ(result.offsetMinutes[k + 1], 0) << k;
  }
  ASSERT_EQ(result.clockBlocks[0].size(), 1u);
  EXPECT_EQ(result.clockBlocks[0][0].firstQso, 6u);
  EXPECT_EQ(result.clockBlocks[0][0].lastQso, 9u);
  EXPECT_EQ(result.clockBlocks[0][0].offsetMinutes, 60);
  EXPECT_TRUE(result.clockBlocks[1].empty());
}

TEST_F(CrossCheckRules, TheSideWhoseNeighboursShowTheOtherBandLoggedTheWrongBand) {
  Check({
      Log("AA1A",
          {{29, "XX1X", "1"}, {30, "BB2B", "1", "CW", false, "40m", 7025}, {31, "XX2X", "2"}}),
      Log("BB2B", {{28, "YY1Y", "1"}, {30, "AA1A", "2"}, {32, "YY2Y", "3"}}),
  });
  EXPECT_EQ(Status(0, 1), "wrong-band");
  EXPECT_EQ(Status(1, 1), "good");
  EXPECT_EQ(result.verdicts[1][1].matchLog, 0);
  // When the neighbours do not tell, neither side is judged by the band.
  Check({
      Log("AA1A", {{30, "BB2B", "1", "CW", false, "40m", 7025}}),
      Log("BB2B", {{30, "AA1A", "1"}}),
  });
  EXPECT_EQ(Status(0, 0), "nil");
  EXPECT_EQ(Status(1, 0), "nil");
}

TEST_F(CrossCheckRules, SerialsOfAStationWithoutALogMustGrowWithTime) {
  // NO1LOG sent 5, 10, 15 and 20 to four logs; AA1A copied 51 for 15.
  Check({
      Log("AA1A", {{30, "NO1LOG", "51"}}),
      Log("BB2B", {{10, "NO1LOG", "5"}}),
      Log("CC3C", {{20, "NO1LOG", "10"}}),
      Log("DD4D", {{40, "NO1LOG", "20"}}),
  });
  EXPECT_EQ(Status(0, 0), "busted-exchange");
  EXPECT_EQ(result.verdicts[0][0].expected(), "15");
  for (std::size_t log = 1; log < 4; ++log) EXPECT_EQ(Status(log, 0), "good") << log;
  // A serial that fits between its neighbours is not judged, even if wrong.
  Check({
      Log("AA1A", {{30, "NO1LOG", "12"}}),
      Log("BB2B", {{10, "NO1LOG", "5"}}),
      Log("CC3C", {{20, "NO1LOG", "10"}}),
      Log("DD4D", {{40, "NO1LOG", "20"}}),
  });
  EXPECT_EQ(Status(0, 0), "good");
}

TEST_F(CrossCheckRules, TheCommitteesListsAndTheKnownCalls) {
  readers::KnownCalls known;
  known.Load("ZZ9ZZ\n");
  options.knownCalls = &known;
  options.goodCalls = {"QQ9QQ"};
  options.badCalls = {"XX1XX"};
  options.incompleteLogs = {"BB2B"};
  options.pastAllowance = [](const readers::CabrilloLog& log) {
    std::vector<bool> past(log.qsos.size(), false);
    if (log.callsign == "CC3C") past.back() = true;
    return past;
  };
  Check({
      Log("AA1A", {{10, "ZZ9ZZ", "1"},   // one log only, but a known station: good
                   {20, "YY8YY", "1"},   // one log only, unknown: unique
                   {30, "QQ9QQ", "1"},   // the committee says it is right
                   {40, "XX1XX", "1"},   // the committee says it is wrong
                   {50, "BB2B", "1"}}),  // BB2B's log is incomplete: no NIL
      Log("BB2B", {}),
      Log("CC3C", {{10, "DD4D", "1"}, {20, "DD4D", "2", "SSB"}}),
  });
  EXPECT_EQ(Status(0, 0), "good");
  EXPECT_EQ(Status(0, 1), "unique");
  EXPECT_EQ(Status(0, 2), "good");
  EXPECT_EQ(Status(0, 3), "busted-call");
  EXPECT_EQ(Status(0, 4), "good");
  EXPECT_EQ(Status(2, 1), "out-of-time");
}

// A line confirms its partner's whatever its own status in its own log; of
// a log's lines naming one station on a band and mode, the one nearest in
// time pairs, and of two equally near the first.
TEST_F(CrossCheckRules, EveryConfirmationCountsAndTheNearestLinePairs) {
  Check({
      Log("AA1A", {{13, "BB2B", "2"}, {30, "CC3C", "1"}}),
      // AA1A did not log their first QSO, at 10, so BB2B worked it again.
      Log("BB2B", {{10, "AA1A", "1"}, {13, "AA1A", "2"}}),
      // CC3C logged their QSO twice in one minute.
      Log("CC3C", {{30, "AA1A", "2"}, {30, "AA1A", "2"}}),
  });
  EXPECT_EQ(Status(1, 0), "nil");
  EXPECT_EQ(Status(1, 1), "dupe");
  EXPECT_EQ(Status(0, 0), "good");
  EXPECT_EQ(result.verdicts[0][0].matchQso, 1u);
  EXPECT_EQ(Status(2, 0), "good");
  EXPECT_EQ(Status(2, 1), "dupe");
  EXPECT_EQ(Status(0, 1), "good");
  EXPECT_EQ(result.verdicts[0][1].matchQso, 0u);
  // A line out of the period by its own log's clock, one QSO too few to
  // move, still confirms the other's.
  Check({Log("AA1A", {{2, "BB2B", "1"}}), Log("BB2B", {{-2, "AA1A", "1"}})});
  EXPECT_EQ(Status(0, 0), "good");
  EXPECT_EQ(Status(1, 0), "out-of-period");
}

TEST_F(CrossCheckRules, AClockMovesOnlyOnEvidence) {
  // AA1A's three QSOs: one matches exactly, and two stations logged AA1A
  // an hour later than AA1A logged them (each side logged one of two
  // meetings): no clock moves, and the exact match stays a QSO.
  Check({
      Log("AA1A", {{10, "BB2B", "1"}, {20, "CC3C", "1"}, {30, "DD4D", "1"}}),
      Log("BB2B", {{10, "AA1A", "1"}}),
      Log("CC3C", {{80, "AA1A", "2"}}),
      Log("DD4D", {{90, "AA1A", "3"}}),
  });
  EXPECT_EQ(result.offsetMinutes, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Status(0, 0), "good");
  EXPECT_EQ(Status(1, 0), "good");
  EXPECT_EQ(Status(0, 1), "nil");
  EXPECT_EQ(Status(2, 0), "nil");
  // One pair two minutes apart moves nothing, so a pair four minutes apart
  // stays a QSO.
  Check({Log("AA1A", {{10, "BB2B", "1"}, {20, "CC3C", "1"}}), Log("BB2B", {{12, "AA1A", "1"}}),
         Log("CC3C", {{24, "AA1A", "2"}})});
  EXPECT_EQ(result.offsetMinutes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Status(0, 1), "good");
  EXPECT_EQ(Status(2, 0), "good");
  // Three that agree move EE5E's clock, seven minutes fast. FF6F's clock
  // is as fast, on one QSO: the corrected times disagree, the logged ones
  // confirm, and the QSO stands.
  Check({
      Log("EE5E", {{10, "AA1A", "1"}, {20, "BB2B", "1"}, {30, "CC3C", "1"}, {40, "FF6F", "1"}}, 7),
      Log("AA1A", {{10, "EE5E", "1"}}),
      Log("BB2B", {{20, "EE5E", "2"}}),
      Log("CC3C", {{30, "EE5E", "3"}}),
      Log("FF6F", {{40, "EE5E", "4"}}, 7),
  });
  EXPECT_EQ(result.offsetMinutes, (std::vector<int>{7, 0, 0, 0, 0}));
  for (std::size_t log = 0; log < 5; ++log) EXPECT_EQ(Status(log, 0), "good") << log;
  EXPECT_EQ(Status(0, 3), "good");
}

// AA1A's clock is four minutes slow, as its matches show: its first QSO,
// logged a minute before the start, was made in the period.
TEST_F(CrossCheckRules, ThePeriodIsJudgedOnTheCorrectedClock) {
  Check({
      Log("AA1A", {{3, "BB2B", "1"}, {20, "CC3C", "1"}, {30, "DD4D", "1"}, {40, "EE5E", "1"}}, -4),
      Log("BB2B", {{3, "AA1A", "1"}}),
      Log("CC3C", {{20, "AA1A", "2"}}),
      Log("DD4D", {{30, "AA1A", "3"}}),
      Log("EE5E", {{40, "AA1A", "4"}}),
  });
  EXPECT_EQ(result.offsetMinutes[0], -4);
  for (std::size_t log = 0; log < 5; ++log) EXPECT_EQ(Status(log, 0), "good") << log;
}

// The serial number is the exchange: a report copied wrong costs nothing
// unless the committee asks (--check-rst), and cut numbers are digits. A
// busted exchange names what the other side sent.
TEST_F(CrossCheckRules, TheExchangeIsTheSerialNumber) {
  const std::vector<Entrant> logs = {
      Log("AA1A", {{10, "BB2B", "1", "CW", false, "20m", 14025, "579"},
                   {20, "CC3C", "TT1"},
                   {30, "DD4D", "3"}}),
      Log("BB2B", {{10, "AA1A", "1"}}),
      Log("CC3C", {{20, "AA1A", "2"}}),
      Log("DD4D", {{30, "AA1A", "3"}}),
  };
  Check(logs);
  EXPECT_EQ(Status(0, 0), "good");
  EXPECT_EQ(Status(0, 1), "good");
  EXPECT_EQ(Status(0, 2), "busted-exchange");
  EXPECT_EQ(result.verdicts[0][2].expected(), "1");
  options.checkRst = true;
  Check(logs);
  EXPECT_EQ(Status(0, 0), "busted-exchange");
  EXPECT_EQ(result.verdicts[0][0].expected(), "599 1");
  EXPECT_TRUE(SameExchange("TT5", "005"));
  EXPECT_TRUE(SameExchange("ANE", "195"));
  EXPECT_FALSE(SameExchange("TT5", "006"));
  EXPECT_FALSE(SameExchange("NY", "ny"));
}

// AA1A logged its 20 m QSO with BB2B at 30 as a 40 m one; at 60 they worked
// on 40 m. The wrong-band line is no first QSO on 40 m.
TEST_F(CrossCheckRules, AWrongBandLineIsNoFirstQsoForDupes) {
  Check({
      Log("AA1A", {{29, "XX1X", "1"},
                   {30, "BB2B", "2", "CW", false, "40m", 7025},
                   {31, "XX2X", "3"},
                   {60, "BB2B", "4", "CW", false, "40m", 7025}}),
      Log("BB2B", {{28, "YY1Y", "1"},
                   {30, "AA1A", "2"},
                   {32, "YY2Y", "3"},
                   {60, "AA1A", "4", "CW", false, "40m", 7025}}),
  });
  EXPECT_EQ(Status(0, 1), "wrong-band");
  EXPECT_EQ(Status(0, 3), "good");
  EXPECT_EQ(Status(1, 1), "good");
  EXPECT_EQ(Status(1, 3), "good");
}

// When the neighbouring lines do not tell, the minutes around do: AA1A came
// from 40 m to 20 m and logged the QSO on the band before, while BB2B,
// which had come from 40 m too, stayed on 20 m. A frequency at its band's
// lower edge is a logger's default.
TEST_F(CrossCheckRules, TheMinutesAroundAndTheBandEdgeTellTheWrongBand) {
  Check({
      Log("AA1A", {{5, "XX1X", "1", "CW", false, "40m", 7020},
                   {10, "XX2X", "1", "CW", false, "40m", 7020},
                   {20, "BB2B", "2", "CW", false, "40m", 7020},
                   {22, "XX3X", "3"},
                   {24, "XX4X", "4"},
                   {26, "XX5X", "5"}}),
      Log("BB2B", {{18, "YY1Y", "1", "CW", false, "40m", 7030},
                   {20, "AA1A", "3"},
                   {21, "YY2Y", "2"},
                   {23, "YY3Y", "3"},
                   {25, "YY4Y", "4"},
                   {27, "YY5Y", "5"}}),
  });
  EXPECT_EQ(Status(0, 2), "wrong-band");
  EXPECT_EQ(Status(1, 1), "good");
  Check({Log("AA1A", {{30, "BB2B", "1", "CW", false, "40m", 7000}}),
         Log("BB2B", {{30, "AA1A", "1"}})});
  EXPECT_EQ(Status(0, 0), "wrong-band");
  EXPECT_EQ(Status(1, 0), "good");
}

// The committee's rulings come after the check: the ruled line keeps the
// reason and what the check said; a ruling of no line is reported.
TEST_F(CrossCheckRules, TheCommitteesRulingsComeLast) {
  const auto minute = [](int m) { return Start() + std::chrono::minutes{m}; };
  options.rulings = {
      {"AA1A", minute(30), "20m", "CC3C", Status::Good, "CC3C's log lost a page", "r.csv:2"},
      {"AA1A", minute(99), "20m", "CC3C", Status::Nil, "no such QSO", "r.csv:3"},
      {"ZZ9ZZ", minute(30), "20m", "AA1A", Status::Nil, "no such log", "r.csv:4"}};
  Check({Log("AA1A", {{10, "CC3C", "1"}, {30, "CC3C", "1", "SSB"}}),
         Log("CC3C", {{10, "AA1A", "1"}})});
  EXPECT_EQ(Status(0, 1), "good");
  EXPECT_EQ(result.verdicts[0][1].ruling(), "CC3C's log lost a page");
  EXPECT_EQ(result.verdicts[0][1].detail->checked, Status::Nil);
  EXPECT_EQ(
      result.unmatchedRulings,
      (std::vector<std::string>{"r.csv:3: the ruling matches no QSO line",
                                "r.csv:4: the ruling matches no QSO line (no log of ZZ9ZZ)"}));
}

TEST(Rulings, AreReadFromTheCommitteesFile) {
  std::string error;
  const std::optional<std::vector<Ruling>> rulings = ReadRulings(
      "callsign,time,band,call,status,reason\n"
      "# the committee's meeting of 3 July\n"
      "aa1a, 2023-06-17 1230 ,20M,cc3c,Good,\"CC3C's log lost a page, as its letter says\"\r\n",
      "r.csv", error);
  ASSERT_TRUE(rulings) << error;
  ASSERT_EQ(rulings->size(), 1u);
  const Ruling& r = (*rulings)[0];
  EXPECT_EQ(std::tie(r.callsign, r.band, r.call, r.status, r.reason, r.where),
            std::make_tuple(std::string("AA1A"), std::string("20m"), std::string("CC3C"),
                            Status::Good, std::string("CC3C's log lost a page, as its letter says"),
                            std::string("r.csv:3")));
  EXPECT_EQ(
      RulingLine(r),
      "AA1A,2023-06-17 1230,20m,CC3C,good,\"CC3C's log lost a page, as its letter says\"\r\n");
  const struct {
    const char *text, *error;
  } bad[] = {
      {"AA1A,2023-06-17 1230,20m,CC3C,good\n",
       "r.csv:1: not callsign,time,band,call,status,reason"},
      {"AA1A,2023-06-17 12:30,20m,CC3C,good,why\n",
       "r.csv:1: \"2023-06-17 12:30\" is not YYYY-MM-DD HHMM"},
      {"AA1A,2023-06-17 1230,30x,CC3C,good,why\n",
       "r.csv:1: \"30x\" is no band (as 20m, 2m, 70cm)"},
      {"AA1A,2023-06-17 1230,20m,CC3C,fine,why\n",
       "r.csv:1: \"fine\" is none of good, dupe, nil, busted-call, busted-exchange, unique, "
       "out-of-period, invalid, x-qso, wrong-band, out-of-time"},
      {"AA1A,2023-06-17 1230,20m,CC3C,good,\n", "r.csv:1: a ruling gives its reason"},
      {"AA1A,2023-06-17 1230,20m,CC3C,good,\"why\n", "r.csv:1: a quote is not closed"},
      {",2023-06-17 1230,20m,CC3C,good,why\n", "r.csv:1: a ruling names a log and a call"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ReadRulings(c.text, "r.csv", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace kvaro::checker
