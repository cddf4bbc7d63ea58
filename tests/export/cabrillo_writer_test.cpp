/*
 * FormatQsoLine turns one contact into a fixed-column QSO line ending in CRLF and appends it to
 * qsoLines. CabrilloModeCode maps a mode name to a two-letter code. WriteCabrilloFile writes
 * fileBaseName.cbr from the station header, the raw bytes of cabrillo.ini, the collected lines and
 * END-OF-LOG, and returns the message for the user. Its file calls go through FakePlatform, whose
 * FailCall makes a numbered call fail, so the tests can check what a failed write leaves behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/cabrillo_writer.h"
#include "export/export_context.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

// An OLE date counts days, so a time of day is a fraction added to the day: 0905 is 545 / 1440 ≈
// 0.3785.
constexpr double k20130504 = 41398.0;
const COleDateTime k0905{k20130504 + (9 * 60 + 5) / 1440.0, COleDateTime::valid};
const COleDateTime k1230{k20130504 + (12 * 60 + 30) / 1440.0, COleDateTime::valid};

ExportContext Context(const std::string& ownCall) {
  ExportContext c;
  c.station.callsign = ownCall;
  c.fileBaseName = ownCall;
  return c;
}

// In the expected lines the frequency is right-aligned in five columns, each call is padded to 13
// characters and each report to 3 before a space. So Q1AB is followed by ten spaces, and 59 by
// two.
TEST(CabrilloQsoLine, TheTwoExampleLines) {
  ExportContext c = Context("Q1AB");
  c.FormatQsoLine("Q2CDE", 7012, "CW", k0905, "599", "001", "599", "002");
  c.FormatQsoLine("Q2CDE", 14195, "PH", k1230, "59", "002", "59", "17");
  ASSERT_EQ(c.qsoLines.size(), 2u);
  EXPECT_EQ(c.qsoLines[0],
            "QSO:  7012 CW 2013-05-04 0905 Q1AB          599 001    Q2CDE         599 002\r\n");
  EXPECT_EQ(c.qsoLines[1],
            "QSO: 14195 PH 2013-05-04 1230 Q1AB          59  002    Q2CDE         59  17\r\n");
}

// A value wider than its column pushes the rest of the line right, keeping one space, and is never
// cut. An empty call is all spaces, a null time drops date and time and leaves two spaces, and -5
// is right-aligned like any number.
TEST(CabrilloQsoLine, ColumnsGrowAndNeverCut) {
  struct Case {
    const char* what;
    std::string call;
    std::int32_t freq;
    COleDateTime time;
    std::string line;
  } cases[] = {
      {"six-digit frequency", "Q2CDE", 144050, k0905,
       "QSO: 144050 CW 2013-05-04 0905 Q1AB          599 001    Q2CDE         599 002\r\n"},
      {"four-digit frequency", "Q2CDE", 1830, k0905,
       "QSO:  1830 CW 2013-05-04 0905 Q1AB          599 001    Q2CDE         599 002\r\n"},
      {"long call", "SV9/DL1ABCDEF/MM", 7012, k0905,
       "QSO:  7012 CW 2013-05-04 0905 Q1AB          599 001    SV9/DL1ABCDEF/MM 599 002\r\n"},
      {"empty call", "", 7012, k0905,
       "QSO:  7012 CW 2013-05-04 0905 Q1AB          599 001                  599 002\r\n"},
      {"null time",
       "Q2CDE",
       7012,
       {0.0, COleDateTime::null},
       "QSO:  7012 CW  Q1AB          599 001    Q2CDE         599 002\r\n"},
      {"negative frequency", "Q2CDE", -5, k0905,
       "QSO:    -5 CW 2013-05-04 0905 Q1AB          599 001    Q2CDE         599 002\r\n"},
  };
  for (const Case& c : cases) {
    ExportContext context = Context("Q1AB");
    context.FormatQsoLine(c.call, c.freq, "CW", c.time, "599", "001", "599", "002");
    EXPECT_EQ(context.qsoLines.at(0), c.line) << c.what;
  }
}

// Only exact CW and SSB get their own codes; any other text, even lower case or with a trailing
// space, becomes RY.
TEST(CabrilloQsoLine, ModeCodes) {
  EXPECT_STREQ(CabrilloModeCode("CW"), "CW");
  EXPECT_STREQ(CabrilloModeCode("SSB"), "PH");
  for (const char* other : {"RTTY", "", "cw", "ssb", "FM", "CW "})
    EXPECT_STREQ(CabrilloModeCode(other), "RY") << other;
}

class CabrilloFileTest : public TempDirTest {
 protected:
  ExportContext TwoContacts() {
    ExportContext c = Context("SV1ABC/P");
    c.fileBaseName = "SV1ABC_P";
    c.station.category = "SOABAM";
    c.station.name = "Nikos";
    // The address is written as is after ADDRESS:, so its CRLF and second ADDRESS: become the two
    // address lines of Header.
    c.station.address = "Odos 1\r\nADDRESS: Athens";
    c.station.operators = "SV1ABC";
    c.station.email = "sv1abc@example.gr";
    c.FormatQsoLine("Q2CDE", 7012, "CW", k0905, "599", "001", "599", "002");
    c.FormatQsoLine("Q2CDE", 14195, "PH", k1230, "59", "002", "59", "17");
    return c;
  }
  static std::string Header(const char* score) {
    return std::string(
               "START-OF-LOG: 2.0\r\nCALLSIGN: SV1ABC/P\r\nCATEGORY: SOABAM\r\nCLAIMED-SCORE: ") +
           score +
           "\r\nCLUB: \r\nCONTEST: TRIATHLON-DX-CONTEST\r\nCREATED-BY: Vantor \r\nNAME: Nikos\r\n"
           "ADDRESS: Odos 1\r\nADDRESS: Athens\r\nOPERATORS: SV1ABC\r\nEMAIL: sv1abc@example.gr\r\n"
           "SOAPBOX: \r\n";
  }
  static constexpr const char* kQsos =
      "QSO:  7012 CW 2013-05-04 0905 SV1ABC/P      599 001    Q2CDE         599 002\r\n"
      "QSO: 14195 PH 2013-05-04 1230 SV1ABC/P      59  002    Q2CDE         59  17\r\n";
  FakePlatform platform;
};

// cabrillo.ini is copied byte for byte between the header and the QSO lines. So text without a
// last line end runs straight into the first QSO: line, and NUL or 0xff bytes pass through. The
// file itself is left unchanged.
TEST_F(CabrilloFileTest, WholeFileWithTheExtraHeaderCopiedByteForByte) {
  struct Case {
    const char* what;
    std::string extra;
  } cases[] = {
      {"with a last line end", "LOCATION: DX\r\n"},
      {"without a last line end", "X-ONE: 1\r\nX-TWO: 2"},
      {"any bytes", std::string("\x00\xff\n\r", 4)},
  };
  for (const Case& c : cases) {
    WriteFile("cabrillo.ini", c.extra);
    EXPECT_EQ(TwoContacts().WriteCabrilloFile(4134, platform), "File produced: SV1ABC_P.cbr");
    EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), Header("4134") + c.extra + kQsos + "END-OF-LOG:\r\n")
        << c.what;
    EXPECT_EQ(ReadFile("cabrillo.ini"), c.extra);
  }
}

// A missing cabrillo.ini is created empty. With no contacts, END-OF-LOG follows the header
// directly, and the two entries show that nothing temporary stays.
TEST_F(CabrilloFileTest, MissingExtraHeaderIsCreatedEmpty) {
  ExportContext c = TwoContacts();
  c.qsoLines.clear();
  EXPECT_EQ(c.WriteCabrilloFile(-7, platform), "File produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), Header("-7") + "END-OF-LOG:\r\n");
  ASSERT_TRUE(fs::exists("cabrillo.ini"));
  EXPECT_EQ(fs::file_size("cabrillo.ini"), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The old file is 100000 bytes, far longer than the new one, so any leftover x would show it was
// overwritten in place.
TEST_F(CabrilloFileTest, ReplacesAnOlderFileWhole) {
  WriteFile("SV1ABC_P.cbr", std::string(100000, 'x'));
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), Header("1") + kQsos + "END-OF-LOG:\r\n");
}

TEST_F(CabrilloFileTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
  WriteFile("SV1ABC_P.cbr", "the old log\r\n");
  WriteFile("cabrillo.ini", "");
  // The calls: read cabrillo.ini, create the new file, write, flush, close,
  // put it in place. The new file cannot be created...
  platform.FailCall(2, true);
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File not produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), "the old log\r\n");
  // ...or cannot take the old one's place, and goes again.
  platform.FailCall(6);
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File not produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), "the old log\r\n");
  // Only the old .cbr and cabrillo.ini remain, so a new file that could not take the old one's
  // place is removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(CabrilloFileTest, AWriteProtectedLogIsNeverReplaced) {
  WriteFile("SV1ABC_P.cbr", "the old log\r\n");
  fs::permissions("SV1ABC_P.cbr",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File not produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), "the old log\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
            2);  // and cabrillo.ini
}

// These names are taken by the operator's files and a folder. All of them stay, and five entries
// means only the .cbr and the newly created cabrillo.ini were added.
TEST_F(CabrilloFileTest, FilesOfTheOperatorBesideTheLogStayAsTheyAre) {
  WriteFile("SV1ABC_P.cbr.tmp", "mine");
  WriteFile("SV1ABC_P.cbr.1.tmp", "mine too");
  fs::create_directory("SV1ABC_P.cbr.2.tmp");
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), Header("1") + kQsos + "END-OF-LOG:\r\n");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr.tmp"), "mine");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr.1.tmp"), "mine too");
  EXPECT_TRUE(fs::is_directory("SV1ABC_P.cbr.2.tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);
}

// A folder cannot be read as cabrillo.ini, so the log is written with no extra header and still
// reported as produced.
TEST_F(CabrilloFileTest, ExtraHeaderThatCannotBeReadIsSkipped) {
  fs::create_directory("cabrillo.ini");
  EXPECT_EQ(TwoContacts().WriteCabrilloFile(1, platform), "File produced: SV1ABC_P.cbr");
  EXPECT_EQ(ReadFile("SV1ABC_P.cbr"), Header("1") + kQsos + "END-OF-LOG:\r\n");
}

}  // namespace
}  // namespace kvaro::test
