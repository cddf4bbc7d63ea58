// kvaro-check and kvaro-score's Cabrillo reading as a person runs them: exit
// status, messages, and the files written.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"

namespace kvaro::test {
namespace {

constexpr const char* kPeriod = "--start '2013-06-15 1200' --end '2013-06-16 1159'";

class CheckCliTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("logs");
    WriteFile("logs/a.log",
              "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nCATEGORY-OPERATOR: SINGLE-OP\nCLAIMED-SCORE: 9\n"
              "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\n"
              "QSO: 14012 CW 2013-06-15 1310 DL1KV 599 002 K1ZZ 599 011\nEND-OF-LOG:\n");
    WriteFile("logs/b.log",
              "START-OF-LOG: 2.0\r\nCALLSIGN: SV1ABC\r\nCATEGORY: SOABAM\r\n"
              "QSO: 14013 CW 2013-06-15 1301 SV1ABC 599 007 DL1KV 599 001\r\nEND-OF-LOG:\r\n");
  }
};

TEST_F(CheckCliTest, ChecksAFolderOfLogs) {
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out.rfind(
          "Checked 2 logs with 3 QSO lines: 2 good, 0 dupe, 0 nil, 0 busted-call, 0 busted-exchange, "
          "1 unique,",
          0),
      0u)
      << run.out;
  EXPECT_EQ(ReadFile("out/qsos.csv"),
            "callsign,file,line,status,matched_callsign,matched_line,corrected_call\n"
            "DL1KV,logs/a.log,5,good,SV1ABC,4,\n"
            "DL1KV,logs/a.log,6,unique,,,\n"
            "SV1ABC,logs/b.log,4,good,DL1KV,5,\n");
  const std::string results = ReadFile("out/results.csv");
  // DL1KV claims 9, the plug-in scores its log 8*(2+1) = 24 as filed, and
  // the one good QSO, with a Greek station of its own continent, 5*(1+1).
  EXPECT_NE(results.find("\nDL1KV,SINGLE-OP,9,24,2,1,0,0,0,0,1,0,0,0,5,2,10,0.0\n"),
            std::string::npos)
      << results;
  EXPECT_NE(ReadFile("out/ubn/DL1KV.txt").find("line 6: 2013-06-15 1310 20m CW K1ZZ"),
            std::string::npos);
  EXPECT_NE(ReadFile("out/results.html").find("<h2>SINGLE-OP</h2>"), std::string::npos);
}

TEST_F(CheckCliTest, TwoLogsOfOneCallAndFilesThatAreNoLogs) {
  WriteFile("logs/c.log", ReadFile("logs/a.log"));
  WriteFile("logs/notes.txt", "not a log");
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string errors = ReadFile("out/errors.txt");
  EXPECT_NE(errors.find("logs/a.log: set aside for logs/c.log, the later log of DL1KV"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("logs/notes.txt: not a Cabrillo log"), std::string::npos) << errors;
  EXPECT_NE(ReadFile("out/qsos.csv").find("DL1KV,logs/c.log,5,good"), std::string::npos);
}

TEST_F(CheckCliTest, LintPrintsProblemsOnly) {
  WriteFile("bad.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nQSO: 14012 CW 2013-06-15 DL1KV 599 001 SV1ABC\n");
  const Outcome run = RunCommand(KVARO_CHECK, "--lint logs/a.log bad.log");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "logs/a.log: no problems\n"
            "bad.log:3: error: a QSO line has 7 columns, not 10\n"
            "bad.log: warning: the log has no END-OF-LOG: line\n");
  EXPECT_FALSE(fs::exists("out"));
}

TEST_F(CheckCliTest, UsageAndUnreadableInput) {
  const std::string cases[] = {"", "logs", "--out out logs",
                               "--out out --start '2013-06-15' --end '2013-06-16 1159' logs",
                               "--out out --window 0 " + std::string(kPeriod) + " logs"};
  for (const std::string& args : cases) {
    const Outcome run = RunCommand(KVARO_CHECK, args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("usage: kvaro-check"), std::string::npos) << args;
  }
  fs::create_directory("empty");
  const Outcome none = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " empty");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "kvaro-check: no log could be read\n");
}

TEST_F(CheckCliTest, TheScorerReadsCabrillo) {
  const Outcome adif =
      RunCommand(KVARO_SCORE, "--export " + std::string(KVARO_SOURCE_DIR) + "/examples/sample.adi");
  ASSERT_EQ(adif.status, 0) << adif.err;
  // The plug-in's own Cabrillo file scores as the log it was made from.
  const Outcome cabrillo = RunCommand(KVARO_SCORE, "DL1KV.cbr");
  EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
  EXPECT_EQ(adif.out.substr(0, adif.out.find("\nFile produced")),
            cabrillo.out.substr(0, cabrillo.out.size() - 1));
  const Outcome broken = RunCommand(KVARO_SCORE, "logs/a.log logs/b.log");
  EXPECT_EQ(broken.status, 1);
  WriteFile("bad.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nQSO: 14012 CW 2013-06-15 DL1KV 599 001 SV1ABC\n");
  const Outcome bad = RunCommand(KVARO_SCORE, "bad.log");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "kvaro-score: bad.log:3: a QSO line has 7 columns, not 10\n");
}

}  // namespace
}  // namespace kvaro::test
