// kvaro-score as a person runs it: exit status, messages, and the files it
// writes or, on bad input, does not write.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tools/readers/country_file.h"

namespace kvaro::test {
namespace {

// Fixture that runs the kvaro-score program. The tests count the entries of the current folder, so
// each test starts in a folder holding only what it writes there.
class ScoreCliTest : public TempDirTest {
 protected:
  // Runs the built program with `args` given as one string. Quoting such as 'Nikos P' in the cases
  // keeps a value with blanks as one argument.
  static Outcome Score(const std::string& args) { return RunCommand(KVARO_SCORE, args); }
  // Three ADIF records that most tests share. The first is complete and names DL1KV as the
  // station. The second and third lack reports and exchanges. The third repeats the first's call,
  // band and mode a day later.
  static constexpr const char* kGood =
      "<CALL:6>SV1ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:6>14.025<MODE:2>CW<RST_SENT:3>599"
      "<RST_RCVD:3>599<STX_STRING:3>001<SRX_STRING:3>123<STATION_CALLSIGN:5>DL1KV<EOR>\n"
      "<CALL:5>Q9ZZZ<QSO_DATE:8>20230617<TIME_ON:4>1201<BAND:3>40m<FREQ:5>7.100<MODE:3>SSB<EOR>\n"
      "<CALL:6>SV1ABC<QSO_DATE:8>20230618<TIME_ON:4>0100<BAND:3>20m<FREQ:6>14.025<MODE:2>CW<EOR>\n";
};

TEST_F(ScoreCliTest, ScoresAndReportsDupes) {
  WriteFile("log.adi", kGood);
  // --dupes adds the dupe list to the summary. Without --export, no new file may appear.
  const Outcome run = Score("--dupes log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  // The table and score are checked byte for byte. 40m holds the SSB contact and 20m the two CW
  // ones, so the total is 13 points, and 13 times 2+1 gives 39. The third record repeats the
  // first's call, band and mode, so it is the dupe listed, with its own later time.
  EXPECT_EQ(run.out,
            "\t TRIATHLON-DX-CONTEST  17.06-18.06.2023 \r\n\t\tContestant: DL1KV\r\n"
            "Band\tQSOs\tPoints\tCW\tSSB\tRTTY\tDXCC\tGreece\r\n"
            "40\t 1\t 3\t 0\t 1\t 0\t 1\t 0\r\n"
            "20\t 2\t 10\t 2\t 0\t 0\t 1\t 2\r\n"
            "Total\t 3\t 13\t 2\t 1\t 0\t 2\t 2\r\n"
            "Score: 13*(2+1) = 39\n"
            "Dupes (call, band, mode, time):\nSV1ABC\t20\tCW\t2023-06-18 01:00\n1 dupes\n");
  // The one unknown call can only be Q9ZZZ, since the other two contacts share the call SV1ABC.
  // The run still succeeds and only warns.
  EXPECT_EQ(
      run.err,
      "kvaro-score: warning: 1 of 3 contacts have callsigns that the country file does not know;"
      " they are scored with an empty prefix and region\n");
  // A run without export leaves no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(ScoreCliTest, ExportRunWritesTheCabrilloFileWithTheGivenEntrant) {
  WriteFile("log.adi", kGood);
  // The backslash-n in the address reaches the program as two characters, and the file must hold
  // two ADDRESS lines. The lower-case call comes out upper-case in both the file name and the
  // header.
  const Outcome run = Score(
      "--export --call sv1xyz --name 'Nikos P' --address 'Odos 1\\nAthens' --category SOABCW log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nFile produced: SV1XYZ.cbr\n"), std::string::npos) << run.out;
  const std::string log = ReadFile("SV1XYZ.cbr");
  EXPECT_NE(log.find("CALLSIGN: SV1XYZ\r\nCATEGORY: SOABCW\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("NAME: Nikos P\r\nADDRESS: Odos 1\r\nADDRESS: Athens\r\n"), std::string::npos)
      << log;
  // 14.025 MHz appears as 14025 in kHz. The --call value, not the log's DL1KV, is the sent call,
  // and blanks pad the calls to fixed columns.
  EXPECT_NE(
      log.find("QSO: 14025 CW 2023-06-17 1200 SV1XYZ        599 001    SV1ABC        599 123\r\n"),
      std::string::npos)
      << log;
  // Two contacts have no reports or exchanges: their lines lack columns.
  EXPECT_NE(run.err.find("warning: 2 contacts with a blank report or exchange"), std::string::npos)
      << run.err;
  // An export also writes a settings file under Plugins that holds the entrant's name.
  EXPECT_NE(ReadFile("Plugins/KVARO.ini").find("Name=Nikos P\r\n"), std::string::npos);
}

TEST_F(ScoreCliTest, BadInputWritesNothing) {
  // Each case pairs a log and extra arguments with the exact one-line error expected on stderr.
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
  // Byte offsets count from 0. "<CALL:2>K1" is 10 bytes, so the cut QSO_DATE tag starts at byte
  // 10, and after "<CALL:2>K1<EOR>" the second record starts at byte 15. In the length-30 case the
  // data starts at byte 9 and would end at byte 39, past the <EOR> at byte 31.
  for (const Case& c : cases) {
    WriteFile("log.adi", c.log);
    // --export is always given, so each case shows that even a run asked to write refuses before
    // writing anything.
    const Outcome run = Score("--export " + c.args + " log.adi");
    EXPECT_EQ(run.status, 2) << c.log;
    EXPECT_EQ(run.err, c.error) << c.log;
    EXPECT_EQ(run.out, "");
    // Only log.adi itself may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << c.log;
  }
  // A missing log, and a folder in the log's place, are refused with status 2 as well.
  const Outcome missing = Score("nowhere.adi");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kvaro-score: nowhere.adi: no such file\n");
  fs::create_directory("folder.adi");
  const Outcome folder = Score("folder.adi");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "kvaro-score: folder.adi: a folder, not a file\n");
}

// Files that are no logs and lists that are no lists: each refused in one
// line at once, where reading would wait for a writer or run without end;
// data is quoted short and escaped once.
TEST_F(ScoreCliTest, FilesThatAreNoLogsAreRefusedAtOnce) {
  WriteFile("log.adi", kGood);
  // Reading a FIFO with no writer would block, and reading a link to an endless device would never
  // end. Both must be refused by their file type alone.
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // The error calls the link "zero" a device, so the type checked is that of the link's target.
  fs::create_symlink("/dev/zero", "zero");
  struct Case {
    std::string args, error;
    int status;
  } const cases[] = {
      {"fifo", "kvaro-score: fifo: not a regular file but a FIFO\n", 2},
      {"zero", "kvaro-score: zero: not a regular file but a device\n", 2},
      {"/dev/urandom", "kvaro-score: /dev/urandom: not a regular file but a device\n", 2},
      {"--cty fifo log.adi",
       "kvaro-score: fifo: cannot read the country file: not a regular file but a FIFO\n", 2},
      {"--cty zero log.adi",
       "kvaro-score: zero: cannot read the country file: not a regular file but a device\n", 2},
  };
  // Every case here expects status 2 and one exact line on stderr.
  for (const Case& c : cases) {
    const Outcome run = Score(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err, c.error) << c.args;
  }
  // The list of known calls is a help: the report goes without its check.
  const Outcome scp = Score("--report r.html --scp fifo log.adi");
  EXPECT_EQ(scp.status, 0) << scp.err;
  EXPECT_NE(scp.err.find("kvaro-score: warning: fifo: not a regular file but a FIFO; the report "
                         "leaves out the check of unknown calls"),
            std::string::npos)
      << scp.err;
  // A tag of a megabyte is quoted by its first bytes, in a message of one
  // short line.
  WriteFile("long.adi", "<CALL:" + std::string(1 << 20, '\x1b') + ">K1<EOR>");
  // The tag holds 1 << 20 ESC bytes. The message quotes just 35 of them, each escaped as \x1B,
  // followed by "...".
  const Outcome longTag = Score("long.adi");
  EXPECT_EQ(longTag.status, 2);
  EXPECT_EQ(
      longTag.err, "kvaro-score: long.adi: record 1, byte 0: malformed tag <CALL:" + [] {
        std::string escaped;
        for (int i = 0; i < 35; ++i) escaped += "\\x1B";
        return escaped;
      }() + "...>\n");
  // A Cabrillo log's data is escaped once.
  WriteFile("esc.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n"
            "QSO: 99999 CW 2013-06-15 1300 DL1KV 599 001 K1ZZ 599 1\x1b\n");
  const Outcome cabrillo = Score("esc.log");
  EXPECT_EQ(cabrillo.status, 2);
  EXPECT_EQ(cabrillo.err, "kvaro-score: esc.log:3: frequency \"99999\" lies in no band\n");
  WriteFile("esc.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n"
            "QSO: 14012 C\x1bW 2013-06-15 1300 DL1KV 599 001 K1ZZ 599 1\nEND-OF-LOG:\n");
  const Outcome mode = Score("esc.log");
  // The expected text holds a single backslash before x1B, so the mode is escaped once, not twice.
  EXPECT_NE(mode.err.find("esc.log:3: mode C\\x1BW is none of"), std::string::npos) << mode.err;
}

// Logs shaped as LoTW, WSJT-X and N1MM Logger+ write them.
TEST_F(ScoreCliTest, LogsOfOtherPrograms) {
  // Each fixture is paired with the total row it must score and its exact stderr.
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
    // The fixtures are read from the source tree, not from the test's folder.
    const Outcome run = Score(std::string(KVARO_SOURCE_DIR) + "/tests/scorer/fixtures/" + c.file);
    EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_NE(run.out.find("Contestant: DL1KV\r\n"), std::string::npos)
        << c.file << ": " << run.out;
    EXPECT_NE(run.out.find(c.total), std::string::npos) << c.file << ": " << run.out;
    // Only the LoTW log lacks a FREQ. The other two must produce no warning at all.
    EXPECT_EQ(run.err, c.warnings) << c.file;
  }
}

// Header values that loggers write and the contest does not know leave the
// operator's score as it is: each is a warning with its line to mend.
// A QSO line that cannot be read still refuses the log.
TEST_F(ScoreCliTest, HeaderValuesTheContestDoesNotKnowAreWarnings) {
  const std::string head =
      "START-OF-LOG: 3.0\r\nCALLSIGN: DL1KV\r\nCATEGORY-OPERATOR: JOHN\r\n"
      "CATEGORY-MODE: CW/Digital\r\nCATEGORY-TIME: 4.5 HRS\r\nCATEGORY-OVERLAY: WIRES\r\n"
      "QSO: 14025 CW 2023-06-17 1200 DL1KV 599 001 SV1ABC 599 001\r\n";
  WriteFile("odd.cbr", head + "END-OF-LOG:\r\n");
  const Outcome run = Score("odd.cbr");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Total\t 1\t"), std::string::npos) << run.out;
  const std::string mend =
      "; the score does not depend on it, but mend the line before sending the log\n";
  // The four warnings come in line order, each with its Cabrillo line number and the same closing
  // advice, and the run still exits 0.
  EXPECT_EQ(
      run.err,
      "kvaro-score: warning: odd.cbr:3: CATEGORY-OPERATOR \"JOHN\" is not one of SINGLE-OP, "
      "MULTI-OP, CHECKLOG" +
          mend +
          "kvaro-score: warning: odd.cbr:4: CATEGORY-MODE \"CW/Digital\" is not one of CW, DIGI, "
          "FM, RTTY, SSB, MIXED" +
          mend +
          "kvaro-score: warning: odd.cbr:5: CATEGORY-TIME \"4.5 HRS\" is not one of 6-HOURS, "
          "8-HOURS, 12-HOURS, 24-HOURS" +
          mend +
          "kvaro-score: warning: odd.cbr:6: CATEGORY-OVERLAY \"WIRES\" is not one of CLASSIC, "
          "ROOKIE, TB-WIRES, YOUTH, NOVICE-TECH, OVER-50" +
          mend);
  // The same header followed by a second QSO whose frequency lies in no band, with no END-OF-LOG,
  // must fail with status 2.
  WriteFile("bad.cbr", head + "QSO: 99999 CW 2023-06-17 1201 DL1KV 599 002 SV1ABD 599 002\r\n");
  EXPECT_EQ(Score("bad.cbr").status, 2);
}

TEST_F(ScoreCliTest, BadRecordsAreLeftOutOnlyWhenAskedTo) {
  // The bad record sits between two copies of kGood, so it is record 4. Its <FOO> tag has no
  // length.
  WriteFile("log.adi", std::string(kGood) + "<CALL:2>K1<QSO_DATE:8>20230617<FOO><EOR>\n" + kGood);
  // Without the flag, a single bad record refuses the whole log.
  EXPECT_EQ(Score("log.adi").status, 2);
  const Outcome run = Score("--skip-bad-records log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  // The warning names the skipped record by its number and byte offset.
  EXPECT_NE(run.err.find("kvaro-score: warning: log.adi: record 4, byte "), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("Total\t 6\t"), std::string::npos)
      << run.out;  // both copies of the good log
}

TEST_F(ScoreCliTest, SuspectFieldsAreReported) {
  // A NUL byte would end the host's text: it becomes a blank. A BAND that
  // the FREQ does not lie in is reported.
  using namespace std::string_literals;
  // The s suffix builds a std::string that keeps the NUL. A plain literal turned into a
  // std::string would end at the NUL. CALL:7 counts that NUL among the seven bytes of SV1\0ABC.
  WriteFile("log.adi",
            "<CALL:7>SV1\0ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:5>7.025"
            "<MODE:2>CW<STATION_CALLSIGN:5>DL1KV<EOR>\n"s);
  const Outcome run = Score("--dupes log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  // The NUL inside CALL counts as one suspect field, and the run still succeeds.
  EXPECT_NE(run.err.find("warning: 1 field holds tabs, line breaks or NUL bytes"),
            std::string::npos)
      << run.err;
  // 7.025 MHz lies in 40m while BAND says 20m. The BAND is kept, and the mismatch only gives a
  // warning.
  EXPECT_NE(
      run.err.find(
          "warning: record 1: BAND 20m but FREQ 7.025 MHz lies in 40m; the contact counts on 20m"),
      std::string::npos)
      << run.err;
}

TEST_F(ScoreCliTest, AnExportThatCannotBeWrittenFails) {
  WriteFile("log.adi", kGood);
  // The first export creates DL1KV.cbr, named after the station call in kGood.
  ASSERT_EQ(Score("--export log.adi").status, 0);
  const std::string old = ReadFile("DL1KV.cbr");
  // The file is made read-only for its owner, so the second export, which would change NAME,
  // cannot replace it.
  fs::permissions("DL1KV.cbr", fs::perms::owner_read);
  const Outcome run = Score("--export --name Other log.adi");
  // Status 4 comes with "File not produced", and the old bytes stay as they were.
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.out.find("\nFile not produced: DL1KV.cbr\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile("DL1KV.cbr"), old);
}

// Every file of the folder, with its bytes.
std::map<std::string, std::string> Folder() {
  // Keys are paths under "." and folders are marked "(folder)", so a new empty folder such as
  // Plugins also changes the map.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path()) : "(folder)";
  }
  return files;
}

TEST_F(ScoreCliTest, NoFileWrittenReplacesAnotherFileOfTheRun) {
  // Each case names a run whose output file would be one of its own inputs. The cases include the
  // log reached through a path with a missing folder and through a link. Each run must stop with
  // status 6 before writing anything.
  struct Case {
    std::string args, error;
  } cases[] = {
      {"--report log.adi log.adi", "log.adi: the report would replace the log"},
      {"--report ./gone/../log.adi log.adi", "./gone/../log.adi: the report would replace the log"},
      {"--report link.html log.adi", "link.html: the report would replace the log"},
      {"--report cty.dat --cty cty.dat log.adi",
       "cty.dat: the report would replace the country file"},
      {"--report DL1KV.cbr --export log.adi",
       "DL1KV.cbr: the report would replace the Cabrillo file of --export"},
      {"--report Plugins/KVARO.ini --export log.adi",
       "Plugins/KVARO.ini: the report would replace the settings file of --export"},
      {"--report cabrillo.ini --export log.adi",
       "cabrillo.ini: the report would replace the extra header lines of the Cabrillo file"},
      // The plug-in names the file after the own call, here the Cabrillo log's.
      {"--export SV1XYZ.cbr", "SV1XYZ.cbr: the Cabrillo file of --export would replace the log"},
  };
  for (const Case& c : cases) {
    // Every round rebuilds the same folder: no Plugins, the ADIF log, a Cabrillo log for SV1XYZ, a
    // country file and a link to the log.
    fs::remove_all("Plugins");
    WriteFile("log.adi", kGood);
    WriteFile("SV1XYZ.cbr",
              "START-OF-LOG: 3.0\r\nCALLSIGN: SV1XYZ\r\n"
              "QSO: 14025 CW 2023-06-17 1200 SV1XYZ        599 001    SV1ABC        599 123\r\n"
              "END-OF-LOG:\r\n");
    // cty.dat is a readable copy of the system country file, so --cty itself does not fail.
    WriteFile("cty.dat", ReadFile(readers::kDebianCountryFile));
    fs::remove("link.html");
    // The old link is removed first, because create_symlink fails on a name that exists.
    fs::create_symlink("log.adi", "link.html");
    // The snapshot covers every file's bytes, so any write, creation or removal fails the case.
    const auto before = Folder();
    const Outcome run = Score(c.args);
    EXPECT_EQ(run.status, 6) << c.args;
    EXPECT_EQ(run.err, "kvaro-score: " + c.error + "; nothing was written\n") << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(Folder(), before) << c.args;
  }
}

TEST_F(ScoreCliTest, TheExportReplacesOnlyACabrilloFileThatKvaroWrote) {
  WriteFile("log.adi", kGood);
  // This first export writes HA1ZZ.cbr, which later serves as the file KVARO wrote.
  ASSERT_EQ(Score("--export --call HA1ZZ log.adi").status, 0);
  const std::string own = ReadFile("HA1ZZ.cbr");
  // The operator's own files: written by another program, or edited by hand.
  const std::size_t secondQso = own.find("QSO: ", own.find("QSO: ") + 1),
                    soapbox = own.find("NAME: ");
  // Each case is a file KVARO did not write. The cases are another program's log and KVARO's own
  // file changed in one way each: an X-QSO line before its second QSO line, a SOAPBOX line before
  // NAME, a line after END-OF-LOG, or bare LF line ends. The last case is an empty file. secondQso
  // is found by searching again from one byte past the first "QSO: ".
  const std::string cases[] = {
      "START-OF-LOG: 3.0\r\nCALLSIGN: HA1ZZ\r\nCONTEST: TRIATHLON-DX-CONTEST\r\n"
      "CREATED-BY: N1MM Logger+ 1.0\r\nNAME: Zoltan\r\nOPERATORS: HA1ZZ HA1YY\r\n"
      "SOAPBOX: fine conditions\r\n"
      "QSO: 14025 CW 2023-06-17 1200 HA1ZZ         599 001    SV1ABC        599 123\r\n"
      "END-OF-LOG:\r\n",
      own.substr(0, secondQso) +
          "X-QSO: 14025 CW 2023-06-17 1200 HA1ZZ         599 002    SV1ABC        599 124\r\n" +
          own.substr(secondQso),
      own.substr(0, soapbox) + "SOAPBOX: added by hand\r\n" + own.substr(soapbox),
      own + "SOAPBOX: after the end\r\n",
      std::regex_replace(own, std::regex("\r\n"), "\n"),
      "",
  };
  for (const std::string& mine : cases) {
    // Plugins is removed so that the check below shows the refused run did not create it.
    fs::remove_all("Plugins");
    WriteFile("HA1ZZ.cbr", mine);
    const Outcome run = Score("--export --call HA1ZZ log.adi");
    // Status 6, the file keeps its bytes, and no settings file is written.
    EXPECT_EQ(run.status, 6) << mine;
    EXPECT_EQ(
        run.err,
        "kvaro-score: HA1ZZ.cbr: the Cabrillo file of --export would replace a file that KVARO "
        "did not write; move it away, or give --overwrite to replace it; nothing was written\n")
        << mine;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("HA1ZZ.cbr"), mine);
    EXPECT_FALSE(fs::exists("Plugins")) << mine;
  }
  // --overwrite lets the export replace the file. With the same arguments, its bytes equal the
  // first export's.
  const Outcome overwrite = Score("--export --overwrite --call HA1ZZ log.adi");
  EXPECT_EQ(overwrite.status, 0) << overwrite.err;
  EXPECT_EQ(ReadFile("HA1ZZ.cbr"), own);
  // The plug-in's own file is replaced as before.
  const Outcome again = Score("--export --call HA1ZZ --name Zoltan log.adi");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(ReadFile("HA1ZZ.cbr").find("NAME: Zoltan\r\n"), std::string::npos);
}

TEST_F(ScoreCliTest, AFullDiskLeavesTheOldReportWhole) {
  WriteFile("log.adi", kGood);
  // The old report must survive a write that fails.
  WriteFile("report.html", "the old report");
  // Writes beyond 2 KiB fail with EFBIG, as on a disk that is full.
  const Outcome full = RunCommand("sh", std::string("-c \"trap '' XFSZ; ulimit -f 4; exec ") +
                                            KVARO_SCORE + " --report report.html log.adi\"");
  EXPECT_EQ(full.status, 5) << full.err;
  // The message follows a newline because other stderr lines, such as the unknown-call warning,
  // come before it.
  EXPECT_NE(full.err.find("\nkvaro-score: report.html: cannot write the report: File too large\n"),
            std::string::npos)
      << full.err;
  EXPECT_EQ(ReadFile("report.html"), "the old report");
  // Only two entries remain, the log and the old report, so no partial file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
  // With no size limit, the same run writes a complete report.
  const Outcome run = Score("--report report.html log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nReport written: report.html\n"), std::string::npos);
  EXPECT_NE(ReadFile("report.html").find("</html>"), std::string::npos);
}

// Fields of the log that hold escape sequences: a window title (OSC ... BEL)
// and a clear screen (CSI 2J).
TEST_F(ScoreCliTest, TheLogsFieldsReachTheTerminalEscaped) {
  const std::string call = "DL1KV\x1B]0;title\x07", mode = "\x1B[2J";
  // The ADIF lengths come from size(), so each field holds exactly the escape bytes.
  const std::string record =
      "<CALL:6>SV1ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:6>14.025<MODE:" +
      std::to_string(mode.size()) + ">" + mode +
      "<STATION_CALLSIGN:" + std::to_string(call.size()) + ">" + call + "<EOR>\n";
  // Two identical records make the second a dupe, so the mode also reaches the dupe list.
  WriteFile("log.adi", record + record);
  const Outcome run = Score("--dupes --export log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  // Every byte of stdout and stderr below 32 must be a tab, CR or LF. A raw ESC or BEL fails the
  // test.
  for (const std::string* text : {&run.out, &run.err}) {
    for (const char c : *text) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 32 || c == '\t' || c == '\r' || c == '\n')
          << "byte " << int(u) << " in " << *text;
    }
  }
  // The call is upper-cased, escape text included, and its control bytes appear as \x1B and \x07.
  EXPECT_NE(run.out.find("\t\tContestant: DL1KV\\x1B]0;TITLE\\x07\r\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("SV1ABC\t20\t\\x1B[2J\t2023-06-17 12:00\n1 dupes\n"), std::string::npos)
      << run.out;
  // In the file name, each control byte becomes an underscore instead.
  EXPECT_NE(run.out.find("\nFile produced: DL1KV_]0;TITLE_.cbr\n"), std::string::npos) << run.out;
}

TEST_F(ScoreCliTest, OneLineEntrantFieldsTakeNoLineBreaks) {
  WriteFile("log.adi", kGood);
  // A Cabrillo QSO line that a line break in a header field would add to the log.
  const std::string smuggled = "QSO: 14025 CW 2023-06-17 1300 DL1KV 599 002 K1FAKE 599 001";
  // The five fields that take one line only.
  for (const char* flag : {"--name", "--club", "--email", "--operators", "--category"}) {
    // A real line break, or another control character, is a usage error.
    for (const std::string& text :
         std::vector<std::string>{"A\n" + smuggled, "A\r\n[Settings]", "A\tB", "A\x1B[2J"}) {
      const Outcome run = Score(std::string("--export ") + flag + " '" + text + "' log.adi");
      // Each value is a usage error with status 1. rfind(x, 0) == 0 checks that stderr starts with
      // the flag's message, and nothing may be written under Plugins.
      EXPECT_EQ(run.status, 1) << flag << " " << text;
      EXPECT_EQ(
          run.err.rfind(std::string("kvaro-score: ") + flag + " holds a control character", 0), 0u)
          << run.err;
      EXPECT_FALSE(fs::exists("Plugins"));
    }
    // "\n" typed stays as typed: no line of its own.
    const Outcome run = Score(std::string("--export ") + flag + " 'A\\n" + smuggled + "' log.adi");
    EXPECT_EQ(run.status, 0) << flag << ": " << run.err;
    const std::string log = ReadFile("DL1KV.cbr");
    // The value stays on one header line ending in CRLF, and the QSO text never starts a line in
    // either file.
    EXPECT_NE(log.find(": A\\n" + smuggled + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n" + smuggled), std::string::npos) << log;
    EXPECT_EQ(ReadFile("Plugins/KVARO.ini").find("\n" + smuggled), std::string::npos);
    // Removed so that the next flag's export starts from a folder holding only the log.
    fs::remove_all("Plugins");
    fs::remove("DL1KV.cbr");
  }
  // The fields of several lines take "\n" as a line break, and no real one.
  EXPECT_EQ(Score("--export --soapbox 'A\nB' log.adi").status, 1);
  const Outcome soapbox = Score("--export --soapbox 'A\\nB' log.adi");
  EXPECT_EQ(soapbox.status, 0) << soapbox.err;
  // A typed backslash-n splits the soapbox into two SOAPBOX lines.
  EXPECT_NE(ReadFile("DL1KV.cbr").find("SOAPBOX: A\r\nSOAPBOX: B\r\n"), std::string::npos);
}

TEST_F(ScoreCliTest, OneExportRunAtATimeInAFolder) {
  WriteFile("log.adi", kGood);
  // Another run holds the folder's lock.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // LOCK_NB makes the test fail at once, instead of waiting, if the folder is already locked.
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  const Outcome busy = Score("--export log.adi");
  // Status 7, and neither the settings file nor the Cabrillo file appears.
  EXPECT_EQ(busy.status, 7);
  EXPECT_EQ(busy.err,
            "kvaro-score: another export run is writing in the current folder; try again when it "
            "has finished (nothing was written)\n");
  EXPECT_EQ(busy.out, "");
  EXPECT_FALSE(fs::exists("Plugins"));
  EXPECT_FALSE(fs::exists("DL1KV.cbr"));
  // A run without export writes nothing there and needs no lock.
  EXPECT_EQ(Score("log.adi").status, 0);
  ::close(folder);
  // Once close has released the lock, the same export succeeds.
  const Outcome run = Score("--export log.adi");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists("DL1KV.cbr"));
}

TEST_F(ScoreCliTest, OwnCallAndWineFilesAreChecked) {
  // A blank behind the operator's call is not part of it.
  WriteFile("log.adi",
            "<CALL:6>SV1ABC<QSO_DATE:8>20230617<TIME_ON:4>1200<BAND:3>20m<FREQ:6>14.025<MODE:2>CW"
            "<OPERATOR:6>DL1KV <EOR>\n");
  // The record has no STATION_CALLSIGN. The contestant line shows the OPERATOR value without its
  // trailing blank.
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
  // Each argument list is wrong in one way: no arguments, an unknown flag or value, --name or
  // --overwrite without --export, two logs, or an empty, blank or missing --call. All exit 1 with
  // the usage text on stderr.
  for (const char* args : {"", "--bogus log.adi", "--bands feet log.adi", "--name X log.adi",
                           "a.adi b.adi", "--start 2023 log.adi", "--call", "--call '' log.adi",
                           "--call ' ' log.adi", "--overwrite log.adi"}) {
    const Outcome run = Score(args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("usage: kvaro-score"), std::string::npos) << args;
  }
  // --help prints the usage on stdout and exits 0.
  const Outcome help = Score("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kvaro-score", 0), 0u);
}

}  // namespace
}  // namespace kvaro::test
