// A small log made for the operator's report: the points and why, the first
// prefixes and Greek stations, dupes, every check before sending, the best
// minutes and the breaks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/scorer/report_model.h"

namespace kvaro::scorer {

inline constexpr double k17June2023 = 45094.0;

inline ReplayContact Qso(const std::string& call, const std::string& prefix,
                         const std::string& region, double minute, const std::string& sent,
                         const std::string& received, const std::string& band = "20") {
  ReplayContact c;
  c.call = call;
  c.prefix = prefix;
  c.region = region;
  c.band = band;
  c.mode = "CW";
  c.time = k17June2023 + 0.5 + minute / 1440.0;
  c.minute = MinuteOfOleDate(c.time);
  c.exchgSent = sent;
  c.exchgReceived = received;
  return c;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(countries.Load(
        "Greece: 20: 28: EU: 1: 2: 3: SV:\n  SV;\nGermany: 14: 28: EU: 1: 2: 3: DL:\n  DL;\n"
        "United States: 5: 8: NA: 1: 2: 3: K:\n  K;\n",
        error))
        << error;
    plan.ownCall = "DL1KV";
    plan.ownPrefix = "DL";
    plan.ownRegion = "EU";
    plan.start = plan.end = k17June2023;
    plan.contacts = {
        Qso("SV1ABC", "SV", "EU", 0, "001", "010"),
        Qso("K1ZZ", "K", "NA", 1, "002", "020"),
        Qso("K1ZY", "K", "NA", 2, "004", "030"),  // one edit from K1ZZ, which is logged twice
        Qso("K1ZZ", "K", "NA", 70, "003",
            "015"),  // a serial sent lower than before; K1ZZ's went down
        Qso("DL2AB", "DL", "EU", 71, "005", "040", "40"),
        Qso("QQ9QQ", "", "", 72, "006", "050", "40"),  // no such call
    };
    outcome.checks = {2, 2, 1, 0, 2, 2};
    outcome.summary =
        "\t TRIATHLON-DX-CONTEST  17.06-17.06.2023 \r\n\t\tContestant: DL1KV\r\nBand\tQSOs\tPoints\tCW\tSSB\tRTTY\t"
        "DXCC\tGreece\r\n40\t 2\t 4\t 2\t 0\t 0\t 2\t 0\r\n20\t 4\t 14\t 4\t 0\t 0\t 2\t 1\r\nTotal\t 6\t 18\t 6\t "
        "0\t 0\t 4\t 1\r\nScore: 18*(4+1) = 90";
    known.Load("SV1ABC\nK1ZZ\nK1ZY\nDL2AB\n");
    input = {"log.adi", "--report r.html log.adi", &plan,        &outcome,    &countries,
             &known,    {"line 7: a note"},        std::nullopt, std::nullopt};
  }

  readers::CountryFile countries;
  readers::KnownCalls known;
  ReplayPlan plan;
  ReplayOutcome outcome;
  ReportInput input;
};

}  // namespace kvaro::scorer
