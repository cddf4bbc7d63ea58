#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/readers/cabrillo_reader.h"
#include "tools/readers/limits.h"

namespace kvaro::readers {
namespace {

TEST(CabrilloReader, ReadsBothVersionsAndEveryLayout) {
  // The plug-in's own 2.0 form with CR LF, and a 3.0 log with LF, tags in
  // lower case, extra blanks and an X-QSO line.
  const CabrilloLog two = ReadCabrillo(
      "START-OF-LOG: 2.0\r\nCALLSIGN: SV1ABC/P\r\nCATEGORY: SOABAM\r\nCLAIMED-SCORE: 60\r\n"
      "QSO: 14012 CW 2013-06-15 1202 SV1ABC/P      599 001    DL1ABC        599 107\r\n"
      "QSO: 144050 RY 2013-06-15 1243 SV1ABC/P      599 004    K1AB          599 150\r\nEND-OF-LOG:\r\n");
  // The plug-in's own category is the contest's.
  EXPECT_TRUE(two.problems.empty()) << two.problems[0].text;
  EXPECT_EQ(two.version, "2.0");
  EXPECT_EQ(two.callsign, "SV1ABC/P");
  EXPECT_EQ(two.category, "SOABAM");
  EXPECT_EQ(two.claimedScore, 60);
  ASSERT_EQ(two.qsos.size(), 2u);
  const CabrilloQso q = two.qsos[0].Value();
  EXPECT_EQ(q.line, 5u);
  EXPECT_EQ(q.freqKhz, 14012u);
  EXPECT_EQ(q.band, "20m");
  EXPECT_EQ(q.mode, "CW");
  EXPECT_EQ(MinuteText(q.minute), "2013-06-15 1202");
  EXPECT_EQ(q.call, "DL1ABC");
  EXPECT_EQ(q.rcvdExch, "107");
  EXPECT_EQ(two.qsos[1].band(), "2m");  // VHF in kHz, as the plug-in writes it

  const CabrilloLog three = ReadCabrillo(
      "start-of-log: 3.0\ncallsign: dl1kv\ncategory-operator: SINGLE-OP\nCategory-Mode: CW\n"
      "qso:   7012   CW  2013-06-15  1202  DL1KV   599  001   SV1ABC  599  107\n"
      "X-QSO: 50 CW 2013-06-15 1203 DL1KV 599 002 SV2XYZ 599 12\nend-of-log:\n");
  EXPECT_TRUE(three.problems.empty()) << three.problems[0].text;
  EXPECT_EQ(three.callsign, "DL1KV");
  EXPECT_EQ(three.category, "SINGLE-OP CW");
  ASSERT_EQ(three.qsos.size(), 2u);
  EXPECT_FALSE(three.qsos[0].xQso());
  EXPECT_TRUE(three.qsos[1].xQso());
  EXPECT_EQ(three.qsos[1].band(), "6m");  // a band designator
  EXPECT_EQ(three.qsos[1].freqKhz(), 0u);
}

std::vector<std::string> ProblemTexts(const CabrilloLog& log) {
  std::vector<std::string> lines;
  for (const CabrilloProblem& p : log.problems)
    lines.push_back(std::to_string(p.line) + (p.error ? " error: " : " warning: ") + p.text);
  return lines;
}

CabrilloLog WithHead(const std::string& head, const std::string& qsos = "") {
  return ReadCabrillo("START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n" + head + qsos + "END-OF-LOG:\n");
}

// One category, whatever the order and letter case of its tags and whether
// it comes as 3.0 tags or as the one 2.0 line: one group of the results,
// the contest's own category when the log says one operator, all bands and
// a mode of it, whatever else it says.
TEST(CabrilloCategory, TagsInAnyOrderAndCaseAndThe20LineGiveOneText) {
  const std::string error = "3 error: CATEGORY \"";
  const std::string notOurs =
      "\" is none of the contest's categories (SOABAM, SOABRTTY, SOABSSB, SOABCW) and no Cabrillo "
      "category";
  const struct {
    std::string head, category, problem = {};  // problem: the one expected, if any
  } cases[] = {
      {"CATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-BAND: ALL\nCATEGORY-MODE: CW\nCATEGORY-POWER: LOW\n",
       "SOABCW"},
      {"category-power:  low \nCategory-Mode: cw\nCATEGORY-BAND:All\ncategory-operator: Single-Op\n",
       "SOABCW"},
      {"CATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-BAND: ALL\nCATEGORY-MODE: MIXED\n"
       "CATEGORY-ASSISTED: ASSISTED\nCATEGORY-POWER: QRP\nCATEGORY-OVERLAY: ROOKIE\n",
       "SOABAM"},
      {"CATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-BAND: 20M\nCATEGORY-MODE: CW\n", "SINGLE-OP 20M CW"},
      // The plug-in's own 2.0 categories, in any letter case.
      {"CATEGORY: SOABAM\n", "SOABAM"},
      {"CATEGORY: soabrtty\n", "SOABRTTY"},
      {"CATEGORY: SOABSSB\n", "SOABSSB"},
      {"CATEGORY: SOABCW\nCATEGORY-POWER: LOW\n", "SOABCW"},
      {"CATEGORY-OVERLAY: youth\nCATEGORY-TIME: 12-hours\nCATEGORY-TRANSMITTER: two\n"
       "CATEGORY-STATION: portable\nCATEGORY-POWER: high\nCATEGORY-MODE: fm\nCATEGORY-BAND: 2m\n"
       "CATEGORY-ASSISTED: assisted\nCATEGORY-OPERATOR: multi-op\n",
       "MULTI-OP ASSISTED 2M FM HIGH PORTABLE TWO 12-HOURS YOUTH"},
      {"CATEGORY-POWER:\nCATEGORY-OVERLAY:   \n", ""},  // blank tags say nothing
      // 2.0: a word list, and the operator categories that say several things.
      {"CATEGORY: SINGLE-OP ALL LOW\n", "SINGLE-OP ALL LOW"},
      {"CATEGORY: single-op  40m qrp cw\n", "SINGLE-OP 40M CW QRP"},
      {"CATEGORY: SINGLE-OP ALL LOW SSB\n", "SOABSSB"},
      {"CATEGORY: SINGLE-OP ALL LOW\nCATEGORY-ASSISTED: ASSISTED\n", "SINGLE-OP ASSISTED ALL LOW"},
      {"CATEGORY: SINGLE-OP-ALL\n", "SINGLE-OP ALL"},
      {"CATEGORY: SINGLE-OP-160M\n", "SINGLE-OP 160M"},
      {"CATEGORY: single-op-10m-low\n", "SINGLE-OP 10M LOW"},
      {"CATEGORY: SINGLE-OP-ALL-QRP\n", "SINGLE-OP ALL QRP"},
      {"CATEGORY: SINGLE-OP-ASSISTED ALL HIGH\n", "SINGLE-OP ASSISTED ALL HIGH"},
      {"CATEGORY: SINGLE-OP-PORTABLE\n", "SINGLE-OP PORTABLE"},
      {"CATEGORY: ROOKIE\n", "ROOKIE"},
      {"CATEGORY: SINGLE-OP ALL LOW ROOKIE\n", "SINGLE-OP ALL LOW ROOKIE"},
      {"CATEGORY: MULTI-ONE 160M HIGH\n", "MULTI-OP 160M HIGH ONE"},
      {"CATEGORY: MULTI-TWO\n", "MULTI-OP TWO"},
      {"CATEGORY: MULTI-MULTI\n", "MULTI-OP UNLIMITED"},
      {"CATEGORY: MULTI-UNLIMITED\n", "MULTI-OP UNLIMITED"},
      {"CATEGORY: MULTI-LIMITED\n", "MULTI-OP LIMITED"},
      {"CATEGORY: SCHOOL-CLUB\n", "SCHOOL"},
      {"CATEGORY: ROVER\n", "ROVER"},
      {"CATEGORY: SWL\n", "SWL"},
      {"CATEGORY: checklog\n", "CHECKLOG"},
      {"CATEGORY: MULTI-OP\n", "MULTI-OP"},
      // Text that names no category: kept, in capitals, with a header error.
      {"CATEGORY: soab\n", "SOAB", error + "soab" + notOurs},
      {"CATEGORY: SINGLE-OP ALL MEDIUM\n", "SINGLE-OP ALL MEDIUM",
       error + "SINGLE-OP ALL MEDIUM" + notOurs},
      {"CATEGORY: SINGLE-OP 20M 40M\n", "SINGLE-OP 20M 40M", error + "SINGLE-OP 20M 40M" + notOurs},
      {"CATEGORY: SINGLE-OP-30M-LOW\n", "SINGLE-OP-30M-LOW", error + "SINGLE-OP-30M-LOW" + notOurs},
  };
  for (const auto& c : cases) {
    const CabrilloLog log = WithHead(c.head);
    EXPECT_EQ(log.category, c.category) << c.head;
    EXPECT_EQ(ProblemTexts(log),
              c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
        << c.head;
  }
  const CabrilloCategory multi =
      WithHead("CATEGORY-TIME: 12-hours\nCATEGORY-TRANSMITTER: two\nCATEGORY-OPERATOR: multi-op\n")
          .categories;
  EXPECT_EQ(multi.operatorKind, "MULTI-OP");
  EXPECT_EQ(multi.transmitter, "TWO");
  EXPECT_EQ(multi.Hours(), 12);
  EXPECT_FALSE(multi.Checklog());
  EXPECT_TRUE(WithHead("CATEGORY: CHECKLOG\n").categories.Checklog());
  EXPECT_TRUE(WithHead("CATEGORY-OPERATOR: checklog\n").categories.Checklog());
  EXPECT_EQ(WithHead("CATEGORY: SOAB\n").categories.operatorKind, "");
  EXPECT_TRUE(WithHead("CATEGORY: SOAB\n").problems[0].header);
  const CabrilloCategory own = WithHead("CATEGORY: SOABCW\n").categories;
  EXPECT_EQ(std::tie(own.operatorKind, own.band, own.mode),
            std::make_tuple("SINGLE-OP", "ALL", "CW"));
}

// A value that is none of its tag's is an error of the log, with its line,
// and sets nothing; a tag that Cabrillo does not know is a warning.
TEST(CabrilloCategory, EveryTagRejectsAValueNotItsOwn) {
  const struct {
    std::string line, problem;
  } cases[] = {
      {"CATEGORY-OPERATOR: SINGLE",
       "error: CATEGORY-OPERATOR \"SINGLE\" is not one of SINGLE-OP, MULTI-OP, CHECKLOG"},
      {"CATEGORY-ASSISTED: yes",
       "error: CATEGORY-ASSISTED \"yes\" is not one of ASSISTED, "
       "NON-ASSISTED"},
      {"CATEGORY-BAND: 30M",
       "error: CATEGORY-BAND \"30M\" is not one of ALL, 160M, 80M, 40M, 20M, 15M, 10M, 6M, 4M, "
       "2M, 222, 432, 902, 1.2G, 2.3G, 3.4G, 5.7G, 10G, 24G, 47G, 75G, 122G, 134G, 241G, LIGHT, "
       "VHF-3-BAND, VHF-FM-ONLY"},
      {"CATEGORY-MODE: PSK",
       "error: CATEGORY-MODE \"PSK\" is not one of CW, DIGI, FM, RTTY, SSB, "
       "MIXED"},
      {"CATEGORY-POWER: MEDIUM", "error: CATEGORY-POWER \"MEDIUM\" is not one of HIGH, LOW, QRP"},
      {"CATEGORY-STATION: HOME",
       "error: CATEGORY-STATION \"HOME\" is not one of DISTRIBUTED, FIXED, MOBILE, PORTABLE, "
       "ROVER, ROVER-LIMITED, ROVER-UNLIMITED, EXPEDITION, HQ, SCHOOL, EXPLORER"},
      {"CATEGORY-TRANSMITTER: THREE",
       "error: CATEGORY-TRANSMITTER \"THREE\" is not one of ONE, TWO, LIMITED, UNLIMITED, SWL"},
      {"CATEGORY-TIME: 10-HOURS",
       "error: CATEGORY-TIME \"10-HOURS\" is not one of 6-HOURS, 8-HOURS, 12-HOURS, 24-HOURS"},
      {"CATEGORY-OVERLAY: OVER-70",
       "error: CATEGORY-OVERLAY \"OVER-70\" is not one of CLASSIC, ROOKIE, TB-WIRES, YOUTH, "
       "NOVICE-TECH, OVER-50"},
      {"CATEGORY-POWER: LOW QRP", "error: CATEGORY-POWER \"LOW QRP\" is not one of HIGH, LOW, QRP"},
      {"CATEGORY-DXPEDITION: DXPEDITION",
       "warning: CATEGORY-DXPEDITION is not a category tag; it is not read"},
  };
  for (const auto& c : cases) {
    const CabrilloLog log = WithHead(c.line +
                                     "\nCATEGORY-OPERATOR: SINGLE-OP\n"
                                     "CATEGORY-TIME: 6-HOURS\n");
    EXPECT_EQ(ProblemTexts(log), std::vector<std::string>{"3 " + c.problem}) << c.line;
    EXPECT_EQ(log.HasErrors(), c.problem.rfind("error", 0) == 0) << c.line;
    // The bad value is in neither the categories nor the group.
    EXPECT_EQ(log.category, "SINGLE-OP 6-HOURS") << c.line;
  }
}

// A tag given twice: the later value holds, with a warning; a bad later
// value leaves the earlier one. A second 2.0 line replaces the first.
TEST(CabrilloCategory, TheLaterOfTwoHolds) {
  const struct {
    std::string head, category;
    std::vector<std::string> problems;
  } cases[] = {
      {"CATEGORY-POWER: HIGH\nCATEGORY-POWER: low\n",
       "LOW",
       {"4 warning: CATEGORY-POWER given again (line 3: HIGH); LOW holds"}},
      {"CATEGORY: SINGLE-OP ALL HIGH\nCATEGORY-POWER: QRP\n",
       "SINGLE-OP ALL QRP",
       {"4 warning: CATEGORY-POWER given again (line 3: HIGH); QRP holds"}},
      {"CATEGORY-POWER: HIGH\nCATEGORY-POWER: MEDIUM\n",
       "HIGH",
       {"4 error: CATEGORY-POWER \"MEDIUM\" is not one of HIGH, LOW, QRP"}},
      {"CATEGORY: SOAB\nCATEGORY-MODE: CW\nCATEGORY: MULTI-TWO\n",
       "MULTI-OP CW TWO",
       {"3 error: CATEGORY \"SOAB\" is none of the contest's categories (SOABAM, SOABRTTY, SOABSSB, "
        "SOABCW) and no Cabrillo category",
        "5 warning: CATEGORY given again (first on line 3); the later one holds"}},
      {"CATEGORY: SOABCW\nCATEGORY: SOABSSB\n",
       "SOABSSB",
       {"4 warning: CATEGORY given again (first on line 3); the later one holds"}},
      {"CATEGORY: SINGLE-OP 20M LOW\nCATEGORY: SINGLE-OP ALL\n",
       "SINGLE-OP ALL",
       {"4 warning: CATEGORY given again (first on line 3); the later one holds"}},
  };
  for (const auto& c : cases) {
    const CabrilloLog log = WithHead(c.head);
    EXPECT_EQ(log.category, c.category) << c.head;
    EXPECT_EQ(ProblemTexts(log), c.problems) << c.head;
  }
}

// The transmitter number of a multi-transmitter log is kept; a log whose
// category has several transmitters is warned of each line without one.
TEST(CabrilloCategory, TheTransmitterColumnIsKept) {
  const std::string qsos =
      "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107 1\n"
      "QSO: 14012 CW 2013-06-15 1301 DL1KV 599 002 SV1ABD 599 108\n"
      "X-QSO: 7012 CW 2013-06-15 1302 DL1KV 599 003 SV1ABE 599 109 0\n";
  for (const char* transmitter : {"ONE", "TWO", "LIMITED", "UNLIMITED", ""}) {
    const CabrilloLog log =
        WithHead(std::string("CATEGORY-TRANSMITTER: ") + transmitter + "\n", qsos);
    ASSERT_EQ(log.qsos.size(), 3u);
    EXPECT_EQ(log.qsos[0].transmitter(), "1");
    EXPECT_EQ(log.qsos[0].rcvdExch(), "107");
    EXPECT_EQ(log.qsos[1].transmitter(), "");
    EXPECT_EQ(log.qsos[2].transmitter(), "0");
    EXPECT_TRUE(log.qsos[2].xQso());
    const bool several = std::string_view(transmitter) != "ONE" && *transmitter != '\0';
    EXPECT_EQ(ProblemTexts(log),
              several ? std::vector<std::string>{"5 warning: no transmitter number, which "
                                                 "CATEGORY-TRANSMITTER " +
                                                 std::string(transmitter) + " asks for"}
                      : std::vector<std::string>{})
        << transmitter;
  }
  // The 2.0 categories of several transmitters ask for it too.
  EXPECT_EQ(ProblemTexts(WithHead("CATEGORY: MULTI-MULTI\n", qsos)),
            std::vector<std::string>{
                "5 warning: no transmitter number, which CATEGORY-TRANSMITTER UNLIMITED asks for"});
}

TEST(CabrilloReader, ProblemsNameTheirLines) {
  const std::optional<CabrilloPeriod> period =
      CabrilloPeriod{MinuteOfOleDate(41440.5), MinuteOfOleDate(41442.5 - 1 / 1440.0)};
  const CabrilloLog log = ReadCabrillo(
      "START-OF-LOG: 3.0\n"
      "CALLSIGN: DL1KV\n"
      "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n"
      "QSO: 14012 CW 2013-06-15 1200 DL1KV 599 002 SV1ABD 599 108\n"  // out of order
      "QSO: 14012 CW 2013-06-15 1100 DL1KV 599 003 SV1ABE 599 109\n"  // before the period, and out of order
      "QSO: 14012 PH 2013-06-15 1400 DL1KV 599 004 SV1ABF 59 110\n"  // a three-digit report on phone
      "QSO: 14012 CW 2013-06-15 1401 DL1KV 599 005 12345 599 111\n"    // no callsign
      "QSO: 14012 CW 2013-06-15 1402 DL1KV 599 006 SV1ABG 599\n"       // no exchange received
      "QSO: 14012 CW 2013-06-15 1403 DL1KV 599 SV1ABH\n"               // too few columns
      "QSO: 99999 CW 2013-06-15 1404 DL1KV 599 007 SV1ABI 599 112\n"   // no band
      "QSO: 14012 CW 2013-13-15 1405 DL1KV 599 008 SV1ABJ 599 113\n"   // no date
      "QSO: 14012 CW 2013-06-15 1406 DL2XX 599 009 SV1ABK 599 114\n",  // another own call
      period);
  std::vector<std::string> lines;
  for (const CabrilloProblem& p : log.problems) {
    lines.push_back(std::to_string(p.line) + (p.error ? " error: " : " warning: ") + p.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "4 warning: out of time order",
                       "5 warning: out of time order",
                       "5 warning: outside the contest period",
                       "6 warning: a report that does not fit the mode PH",
                       "7 warning: impossible callsign 12345",
                       "8 warning: a missing exchange",
                       "9 error: a QSO line has 7 columns, not 10",
                       "10 error: frequency \"99999\" lies in no band",
                       "11 error: \"2013-13-15 1405\" is not a date and a time",
                       "12 error: own call DL2XX differs from CALLSIGN DL1KV",
                       "0 warning: the log has no END-OF-LOG: line",
                   }));
  EXPECT_EQ(log.qsos.size(), 10u);
  EXPECT_FALSE(log.qsos[6].readable());
  EXPECT_TRUE(log.qsos[9].readable());  // read, but reported
  // A missing CALLSIGN is an error of the log.
  const CabrilloLog headless =
      ReadCabrillo("QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n");
  ASSERT_GE(headless.problems.size(), 2u);
  EXPECT_EQ(headless.problems.back().text, "the log has no CALLSIGN: line");
}

// A file that lost its first or last line is read, with one warning each.
TEST(CabrilloReader, AFileWithoutItsFirstOrLastLineIsRead) {
  const std::string body =
      "CALLSIGN: DL1KV\nCATEGORY: SOABCW\n"
      "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n";
  const struct {
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {body + "END-OF-LOG:\n",
       {"1 warning: the log has no START-OF-LOG: line; it is read as Cabrillo"}},
      {"START-OF-LOG: 3.0\n" + body, {"0 warning: the log has no END-OF-LOG: line"}},
      {body,
       {"1 warning: the log has no START-OF-LOG: line; it is read as Cabrillo",
        "0 warning: the log has no END-OF-LOG: line"}},
      {"From: a mail program\nSTART-OF-LOG: 3.0\n" + body + "END-OF-LOG:\n",
       {"1 warning: the log does not begin with START-OF-LOG: (line 2)"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(LooksLikeCabrillo(c.text)) << c.text;
    const CabrilloLog log = ReadCabrillo(c.text);
    EXPECT_EQ(ProblemTexts(log), c.problems) << c.text;
    EXPECT_EQ(log.callsign, "DL1KV");
    ASSERT_EQ(log.qsos.size(), 1u);
    EXPECT_TRUE(log.qsos[0].readable());
  }
  EXPECT_FALSE(LooksLikeCabrillo("CALLSIGN: DL1KV\nNAME: no QSO line\n"));
  EXPECT_FALSE(LooksLikeCabrillo("Dear committee, my QSO: lines follow\nCALLSIGN: DL1KV\n"));
}

// Line ends and encodings as editors and old programs write them: each file
// reads as the LF one does, with the same line numbers.
TEST(CabrilloReader, EveryLineEndAndUtf16AreReadAlike) {
  const std::vector<std::string> lines = {
      "START-OF-LOG: 3.0", "CALLSIGN: SV1ABC", "NAME: Nikos",
      "QSO: 14012 CW 2013-06-15 1300 SV1ABC 599 001 DL1KV 599 107",
      // A Greek capital kappa for a K, as a Greek keyboard types it.
      "QSO: 14012 CW 2013-06-15 1301 SV1ABC 599 002 \xCE\x9A\x31ZZ 599 12", "END-OF-LOG:"};
  const auto joined = [&lines](const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  // UTF-16 of an ASCII-or-Greek text, either way round, with or without a mark.
  const auto utf16 = [](const std::string& utf8, bool little, bool mark) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      if (b < 0x80) {
        units += static_cast<char16_t>(b);
        ++i;
      } else {  // two-byte sequences only, as the Greek letters above
        units += static_cast<char16_t>(((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
        i += 2;
      }
    }
    std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char16_t u : units) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
  };
  const std::string lf = joined("\n");
  const CabrilloLog want = ReadCabrillo(lf);
  ASSERT_EQ(want.qsos.size(), 2u);
  ASSERT_EQ(ProblemTexts(want),
            std::vector<std::string>{"5 warning: impossible callsign \xCE\x9A\x31ZZ"});
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF", joined("\r\n")},
      {"CR alone", joined("\r")},
      {"CR CR LF", joined("\r\r\n")},
      {"UTF-16LE with its mark", utf16(joined("\r\n"), true, true)},
      {"UTF-16BE with its mark", utf16(joined("\r\n"), false, true)},
      {"UTF-16LE without a mark", utf16(joined("\r\n"), true, false)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(LooksLikeCabrillo(c.text)) << c.name;
    const CabrilloLog log = ReadCabrillo(c.text);
    EXPECT_EQ(log.callsign, "SV1ABC") << c.name;
    EXPECT_EQ(ProblemTexts(log), ProblemTexts(want)) << c.name;
    ASSERT_EQ(log.qsos.size(), 2u) << c.name;
    EXPECT_EQ(log.qsos[0].call(), "DL1KV") << c.name;
    EXPECT_EQ(log.qsos[1].line(), 5u) << c.name;
  }
  // A blank line between two CRs is a line of its own.
  const CabrilloLog blank = ReadCabrillo(
      "START-OF-LOG: 3.0\r\rCALLSIGN: SV1ABC\rQSO: 14012 CW 2013-06-15 1300 SV1ABC 599 001 DL1KV "
      "599 107\r");
  ASSERT_EQ(blank.qsos.size(), 1u);
  EXPECT_EQ(blank.qsos[0].line(), 4u);
}

// A QSO line with one column missing: the other columns' shapes tell which,
// and no field is read from another's column.
TEST(CabrilloReader, AQsoLineWithAColumnMissingIsReadByItsShape) {
  const struct {
    const char* line;
    std::string problem;  // "error: ..." or "warning: ..." or empty
    // The fields read; none for a line that cannot be read.
    const char *freq = nullptr, *sentCall = "", *sentRst = "", *sentExch = "", *call = "",
               *rcvdRst = "", *rcvdExch = "";
  } cases[] = {
      {"CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107",
       "error: a QSO line without its frequency"},
      {"14012 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107", "error: a QSO line without its mode"},
      {"14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 107", "warning: no received report", "14012",
       "DL1KV", "599", "001", "SV1ABC", "", "107"},
      {"14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599", "warning: a missing exchange", "14012",
       "DL1KV", "599", "001", "SV1ABC", "599", ""},
      {"14012 CW 2013-06-15 1300 DL1KV 001 SV1ABC 599 107", "warning: no sent report", "14012",
       "DL1KV", "", "001", "SV1ABC", "599", "107"},
      {"14012 CW 2013-06-15 1300 599 001 SV1ABC 599 107",
       "warning: no own call; CALLSIGN's is taken", "14012", "DL1KV", "599", "001", "SV1ABC", "599",
       "107"},
      {"14012 CW 2013-06-15 1300 DL1KV 599 SV1ABC SV1ABD 599",
       "error: a QSO line has 9 columns, not 10, and which one is missing cannot be told"},
  };
  for (const auto& c : cases) {
    const CabrilloLog log = WithHead("", std::string("QSO: ") + c.line + "\n");
    const std::vector<std::string> problems = ProblemTexts(log);
    EXPECT_EQ(problems, c.problem.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{"3 " + c.problem})
        << c.line;
    ASSERT_EQ(log.qsos.size(), 1u);
    EXPECT_EQ(log.qsos[0].readable(), c.freq != nullptr) << c.line;
    if (!c.freq) continue;
    const CabrilloQso q = log.qsos[0].Value();
    EXPECT_EQ(std::to_string(q.freqKhz), c.freq);
    EXPECT_EQ(
        std::tie(q.sentCall, q.sentRst, q.sentExch, q.call, q.rcvdRst, q.rcvdExch),
        std::make_tuple(std::string(c.sentCall), std::string(c.sentRst), std::string(c.sentExch),
                        std::string(c.call), std::string(c.rcvdRst), std::string(c.rcvdExch)))
        << c.line;
  }
}

// What an entrant may send in place of a log: every limit holds with a
// problem that says so, data is quoted short, and the log is read as far as
// the limits go.
TEST(CabrilloReader, HostileLogsAreReadWithinTheLimits) {
  const std::string head = "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n";
  const std::string qso = "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n";
  struct Case {
    std::string text;
    std::string firstProblem;  // "line error|warning: text"
  } const cases[] = {
      {"START-OF-LOG: 3.0\nCALLSIGN: " + std::string(300, 'A') + "\nEND-OF-LOG:\n",
       "2 error: CALLSIGN \"" + std::string(40, 'A') + "...\" is not a callsign"},
      {"START-OF-LOG: 3.0\nCALLSIGN: ../../TMP/X\nEND-OF-LOG:\n",
       "2 error: CALLSIGN \"../../TMP/X\" is not a callsign"},
      {"START-OF-LOG: 3.0\nCALLSIGN: <b>K1ZZ</b>\nEND-OF-LOG:\n",
       "2 error: CALLSIGN \"<b>K1ZZ</b>\" is not a callsign"},
      {head + "QSO: " + std::string(2000, '7') + " CW\nEND-OF-LOG:\n",
       "3 error: a line of 2008 bytes, over the limit of 1024; it is not read"},
      {head + "QSO: " + std::string(500, '7') +
           " CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n",
       "3 error: frequency \"" + std::string(40, '7') + "...\" lies in no band"},
      {head + "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 \x1b]0;x\x07 599 107\nEND-OF-LOG:\n",
       "3 warning: impossible callsign \x1b]0;X\x07"},  // quoted as it is: escaped where shown
  };
  for (const Case& c : cases) {
    const CabrilloLog log = ReadCabrillo(c.text);
    ASSERT_FALSE(log.problems.empty()) << c.text.substr(0, 60);
    const CabrilloProblem& p = log.problems.front();
    EXPECT_EQ(std::to_string(p.line) + (p.error ? " error: " : " warning: ") + p.text,
              c.firstProblem);
    EXPECT_EQ(log.HasErrors(), c.firstProblem.find(" error: ") != std::string::npos);
  }
  // A QSO line that is too long still counts, as a line that cannot be read.
  const CabrilloLog longLine = ReadCabrillo(head + "QSO: " + std::string(2000, '7') + "\n" + qso);
  ASSERT_EQ(longLine.qsos.size(), 2u);
  EXPECT_FALSE(longLine.qsos[0].readable());
  EXPECT_TRUE(longLine.qsos[1].readable());
}

TEST(CabrilloReader, ProblemsAreListedUpToTheLimitAndCounted) {
  std::string text = "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n";
  for (int i = 0; i < 250; ++i) {
    text += "QSO: 14012 XX 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n";  // a warning
    text += "QSO: 99999 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n";  // an error
  }
  const CabrilloLog log = ReadCabrillo(text + "END-OF-LOG:\n");
  EXPECT_EQ(log.problems.size(), 2 * kMaxProblemsListed);
  EXPECT_EQ(log.unlistedErrors, 150u);
  EXPECT_EQ(log.unlistedWarnings, 150u);
  EXPECT_EQ(log.UnlistedText(), "150 more errors and 150 more warnings are not listed");
  EXPECT_EQ(log.qsos.size(), 500u);
  EXPECT_EQ(ReadCabrillo("START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nEND-OF-LOG:\n").UnlistedText(), "");
}

TEST(CabrilloReader, LinesPastTheLimitAreNotRead) {
  std::string text = "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n";
  text.append(kMaxLogLines - 3, '\n');
  text += "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 107\n";  // the last line read
  text += "QSO: 14012 CW 2013-06-15 1301 DL1KV 599 002 SV1ABD 599 108\nEND-OF-LOG:\n";
  const CabrilloLog log = ReadCabrillo(text);
  ASSERT_EQ(log.qsos.size(), 1u);
  EXPECT_EQ(log.qsos[0].line(), kMaxLogLines);
  ASSERT_FALSE(log.problems.empty());
  EXPECT_EQ(log.problems[0].text, "the log has more than 1000000 lines; the rest is not read");
  EXPECT_TRUE(log.problems[0].error);
}

// A log keeps its lines packed; each reads back as it was given, every
// field apart, and texts past their room are cut, not spilled into the next
// line's.
TEST(CabrilloQsos, EveryLineReadsBackAsGiven) {
  CabrilloQso full;
  full.line = 7;
  full.xQso = true;
  full.readable = true;
  full.freqKhz = 14012;
  full.minute = MinuteOfOleDate(45094.5);
  full.band = "20m";
  full.mode = "CW";
  full.sentCall = "SV1ABC/P";
  full.sentRst = "599";
  full.sentExch = "001";
  full.call = "DL1ABC";
  full.rcvdRst = "579";
  full.rcvdExch = "107";
  full.transmitter = "1";
  CabrilloQso huge;
  huge.call = std::string(40000, 'K');
  huge.rcvdExch = std::string(40000, '9');
  huge.transmitter = "0";
  CabrilloQsos qsos;
  for (const CabrilloQso& q : {full, CabrilloQso{}, huge, full}) qsos.push_back(q);
  qsos.shrink_to_fit();
  ASSERT_EQ(qsos.size(), 4u);
  for (std::size_t j : {0u, 3u}) {
    const CabrilloQso back = qsos[j].Value();
    EXPECT_EQ(std::tie(back.line, back.xQso, back.readable, back.freqKhz, back.minute, back.band,
                       back.mode, back.sentCall, back.sentRst, back.sentExch, back.call,
                       back.rcvdRst, back.rcvdExch, back.transmitter),
              std::tie(full.line, full.xQso, full.readable, full.freqKhz, full.minute, full.band,
                       full.mode, full.sentCall, full.sentRst, full.sentExch, full.call,
                       full.rcvdRst, full.rcvdExch, full.transmitter));
  }
  EXPECT_TRUE(qsos[1].call().empty() && !qsos[1].readable() && qsos[1].line() == 0);
  EXPECT_EQ(qsos[2].call(), huge.call);
  EXPECT_EQ(qsos[2].rcvdExch().size(), 0xFFFFu - 40000);  // what room the line has left
  EXPECT_EQ(qsos[2].transmitter(), "");
  std::size_t lines = 0;
  for (const CabrilloQsos::Line q : qsos) lines += q.mode() == "CW";
  EXPECT_EQ(lines, 2u);
}

TEST(CabrilloReader, TellsCabrilloFromAdif) {
  EXPECT_TRUE(LooksLikeCabrillo("START-OF-LOG: 3.0\n"));
  EXPECT_TRUE(LooksLikeCabrillo("\xEF\xBB\xBF\r\n  start-of-log: 2.0\r\n"));
  EXPECT_FALSE(LooksLikeCabrillo("<CALL:4>K1AB<EOR>"));
  EXPECT_FALSE(LooksLikeCabrillo("ADIF export\n<EOH>"));
  EXPECT_FALSE(LooksLikeCabrillo(""));
}

}  // namespace
}  // namespace kvaro::readers
