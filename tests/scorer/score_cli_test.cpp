// kvaro-score as a person runs it: exit status, messages, and the files it
// writes or, on bad input, does not write.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"

namespace kvaro::test {
namespace {

class ScoreCliTest : public TempDirTest {
 protected:
  static Outcome Score(const std::string& args) { return RunCommand(KVARO_SCORE, args); }
  static constexpr const char* kGood =
      "<CALL:6>SV1ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:6>14.025<MODE:2>CW<RST_SENT:3>599"
      "<RST_RCVD:3>599<STX_STRING:3>001<SRX_STRING:3>123<STATION_CALLSIGN:5>DL1KV<EOR>\n"
      "<CALL:5>Q9ZZZ<QSO_DATE:8>20230617<TIME_ON:4>1201<BAND:3>40m<FREQ:5>7.100<MODE:3>SSB<EOR>\n"
      "<CALL:6>SV1ABC<QSO_DATE:8>20230618<TIME_ON:4>0100<BAND:3>20m<FREQ:6>14.025<MODE:2>CW<EOR>\n";
};

TEST_F(ScoreCliTest, ScoresAndReportsDupes) {
  WriteFile("log.adi", kGood);
  const Outcome run = Score("--dupes log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\t TRIATHLON-DX-CONTEST  17.06-18.06.2023 \r\n\t\tContestant: DL1KV\r\n"
            "Band\tQSOs\tPoints\tCW\tSSB\tRTTY\tDXCC\tGreece\r\n"
            "40\t 1\t 3\t 0\t 1\t 0\t 1\t 0\r\n"
            "20\t 2\t 10\t 2\t 0\t 0\t 1\t 2\r\n"
            "Total\t 3\t 13\t 2\t 1\t 0\t 2\t 2\r\n"
            "Score: 13*(2+1) = 39\n"
            "Dupes (call, band, mode, time):\nSV1ABC\t20\tCW\t2023-06-18 01:00\n1 dupes\n");
  EXPECT_EQ(
      run.err,
      "kvaro-score: warning: 1 of 3 contacts have callsigns that the country file does not know;"
      " they are scored with an empty prefix and region\n");
  // A run without export leaves no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(ScoreCliTest, ExportRunWritesTheCabrilloFileWithTheGivenEntrant) {
  WriteFile("log.adi", kGood);
  const Outcome run = Score(
      "--export --call sv1xyz --name 'Nikos P' --address 'Odos 1\\nAthens' --category SOABCW log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nFile produced: SV1XYZ.cbr\n"), std::string::npos) << run.out;
  const std::string log = ReadFile("SV1XYZ.cbr");
  EXPECT_NE(log.find("CALLSIGN: SV1XYZ\r\nCATEGORY: SOABCW\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("NAME: Nikos P\r\nADDRESS: Odos 1\r\nADDRESS: Athens\r\n"), std::string::npos)
      << log;
  EXPECT_NE(
      log.find("QSO: 14025 CW 2023-06-17 1200 SV1XYZ        599 001    SV1ABC        599 123\r\n"),
      std::string::npos)
      << log;
  // Two contacts have no reports or exchanges: their lines lack columns.
  EXPECT_NE(run.err.find("warning: 2 contacts with a blank report or exchange"), std::string::npos)
      << run.err;
  EXPECT_NE(ReadFile("Plugins/KVARO.ini").find("Name=Nikos P\r\n"), std::string::npos);
}

TEST_F(ScoreCliTest, BadInputWritesNothing) {
  struct Case {
    std::string log, args, error;
  } cases[] = {
      {"<CALL:2>K1<QSO_DATE:8>2023", "",
       "kvaro-score: log.adi: record 1, byte 10: field QSO_DATE runs past the end of the file\n"},
      {"<CALL:2>K1<EOR><CALL", "", "kvaro-score: log.adi: record 2, byte 15: truncated tag\n"},
      {"<CALL:2>K1<QSO_DATE:8>20230617<TIME_ON:4>2500<BAND:3>20m<EOR>", "--call DL1KV",
       "kvaro-score: log.adi: record 1 (byte 0): QSO_DATE \"20230617\" and TIME_ON \"2500\" are not a date and a time\n"},
      {"<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<EOR>", "",
       "kvaro-score: log.adi: record 1 (byte 0): no CALL\n"},
      {"<CALL:2>K1<EOR>", "--cty missing.dat",
       "kvaro-score: missing.dat: cannot read the country file: no such file\n"},
      {"", "", "kvaro-score: log.adi: the file is empty\n"},
      {"exported by hand <EOH>\n", "", "kvaro-score: log.adi: the log holds no records\n"},
      // A length that runs over the record's end says so.
      {"<CALL:30>K1<QSO_DATE:8>20230617<EOR>\n<CALL:2>K2<EOR>", "",
       "kvaro-score: log.adi: record 1 (byte 0): field CALL of length 30 runs over the <EOR> at byte 31\n"},
      // Bytes that are not text are escaped in the message.
      {"<CALL:2>K1<QSO_DATE:8>2023\x1b[2J<TIME_ON:4>1200<BAND:3>20m<EOR>", "--call DL1KV",
       "kvaro-score: log.adi: record 1 (byte 0): QSO_DATE \"2023\\x1B[2J\" and TIME_ON \"1200\" are not a date and a "
       "time\n"},
  };
  for (const Case& c : cases) {
    WriteFile("log.adi", c.log);
    const Outcome run = Score("--export " + c.args + " log.adi");
    EXPECT_EQ(run.status, 2) << c.log;
    EXPECT_EQ(run.err, c.error) << c.log;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << c.log;
  }
  const Outcome missing = Score("nowhere.adi");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kvaro-score: nowhere.adi: no such file\n");
  fs::create_directory("folder.adi");
  const Outcome folder = Score("folder.adi");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "kvaro-score: folder.adi: a folder, not a file\n");
}

// Logs shaped as LoTW, WSJT-X and N1MM Logger+ write them.
TEST_F(ScoreCliTest, LogsOfOtherPrograms) {
  struct Case {
    const char* file;
    std::string total, warnings;
  } cases[] = {
      {"lotw.adi", "Total\t 3\t 13\t 1\t 1\t 1\t 3\t 2\r\n",
       "kvaro-score: warning: 1 of 3 contacts have no FREQ; each is given the lower edge of its BAND as its "
       "frequency\n"},
      {"wsjtx.adi", "Total\t 3\t 11\t 0\t 0\t 0\t 3\t 1\r\n", ""},
      {"n1mm.adi", "Total\t 3\t 13\t 1\t 1\t 1\t 3\t 2\r\n", ""},
  };
  for (const Case& c : cases) {
    const Outcome run = Score(std::string(KVARO_SOURCE_DIR) + "/tests/scorer/fixtures/" + c.file);
    EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_NE(run.out.find("Contestant: DL1KV\r\n"), std::string::npos)
        << c.file << ": " << run.out;
    EXPECT_NE(run.out.find(c.total), std::string::npos) << c.file << ": " << run.out;
    EXPECT_EQ(run.err, c.warnings) << c.file;
  }
}

TEST_F(ScoreCliTest, BadRecordsAreLeftOutOnlyWhenAskedTo) {
  WriteFile("log.adi", std::string(kGood) + "<CALL:2>K1<QSO_DATE:8>20230617<FOO><EOR>\n" + kGood);
  EXPECT_EQ(Score("log.adi").status, 2);
  const Outcome run = Score("--skip-bad-records log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("kvaro-score: warning: log.adi: record 4, byte "), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("Total\t 6\t"), std::string::npos)
      << run.out;  // both copies of the good log
}

TEST_F(ScoreCliTest, SuspectFieldsAreReported) {
  // A NUL byte would end the host's text: it becomes a blank. A BAND that
  // the FREQ does not lie in is reported.
  using namespace std::string_literals;
  WriteFile("log.adi",
            "<CALL:7>SV1\0ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:5>7.025"
            "<MODE:2>CW<STATION_CALLSIGN:5>DL1KV<EOR>\n"s);
  const Outcome run = Score("--dupes log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: 1 field holds tabs, line breaks or NUL bytes"),
            std::string::npos)
      << run.err;
  EXPECT_NE(
      run.err.find(
          "warning: record 1: BAND 20m but FREQ 7.025 MHz lies in 40m; the contact counts on 20m"),
      std::string::npos)
      << run.err;
}

TEST_F(ScoreCliTest, AnExportThatCannotBeWrittenFails) {
  WriteFile("log.adi", kGood);
  WriteFile("DL1KV.cbr", "the old log\r\n");
  fs::permissions("DL1KV.cbr", fs::perms::owner_read);
  const Outcome run = Score("--export log.adi");
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.out.find("\nFile not produced: DL1KV.cbr\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile("DL1KV.cbr"), "the old log\r\n");
}

TEST_F(ScoreCliTest, OwnCallAndWineFilesAreChecked) {
  // A blank behind the operator's call is not part of it.
  WriteFile("log.adi",
            "<CALL:6>SV1ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:6>14.025<MODE:2>CW"
            "<OPERATOR:6>DL1KV <EOR>\n");
  const Outcome run = Score("log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\t\tContestant: DL1KV\r\n"), std::string::npos) << run.out;
  // Wine is not started for a DLL that is not there.
  const Outcome noDll = Score("--dll missing/KVARO.dll log.adi");
  EXPECT_EQ(noDll.status, 1);
  EXPECT_EQ(noDll.err.rfind("kvaro-score: no such file: missing/KVARO.dll\n", 0), 0u) << noDll.err;
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(ScoreCliTest, UsageErrors) {
  for (const char* args :
       {"", "--bogus log.adi", "--bands feet log.adi", "--name X log.adi", "a.adi b.adi",
        "--start 2023 log.adi", "--call", "--call '' log.adi", "--call ' ' log.adi"}) {
    const Outcome run = Score(args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("usage: kvaro-score"), std::string::npos) << args;
  }
  const Outcome help = Score("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kvaro-score", 0), 0u);
}

}  // namespace
}  // namespace kvaro::test
