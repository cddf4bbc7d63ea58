// kvaro-check and kvaro-score's Cabrillo reading as a person runs them: exit
// status, messages, and the files written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace kvaro::test {
namespace {

// The contest period given to every full check, in the YYYY-MM-DD HHMM form. Each value is quoted
// so the date and its time stay one argument.
constexpr const char* kPeriod = "--start '2013-06-15 1200' --end '2013-06-16 1159'";

class CheckCliTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("logs");
    // DL1KV claims 9 and logs two 20m QSOs: SV1ABC, which b.log confirms at 1301, and K1ZZ, who
    // sent no log.
    WriteFile("logs/a.log",
              "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nCATEGORY-OPERATOR: SINGLE-OP\nCLAIMED-SCORE: 9\n"
              "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\n"
              "QSO: 14012 CW 2013-06-15 1310 DL1KV 599 002 K1ZZ 599 011\nEND-OF-LOG:\n");
    // A 2.0 log with CRLF line ends and a one-word CATEGORY, so both Cabrillo versions and both
    // kinds of line end are read in one run.
    WriteFile("logs/b.log",
              "START-OF-LOG: 2.0\r\nCALLSIGN: SV1ABC\r\nCATEGORY: SOABAM\r\n"
              "QSO: 14013 CW 2013-06-15 1301 SV1ABC 599 007 DL1KV 599 001\r\nEND-OF-LOG:\r\n");
  }
};

TEST_F(CheckCliTest, ChecksAFolderOfLogs) {
  // No known calls: K1ZZ, whom DL1KV alone worked, is a unique.
  WriteFile("none.scp", "");
  const Outcome run =
      RunCommand(KVARO_CHECK, std::string("--out out --scp none.scp ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  // rfind with position 0 checks that the output starts with this summary; the text after "1
  // unique," is not checked.
  EXPECT_EQ(
      run.out.rfind(
          "Checked 2 logs with 3 QSO lines: 2 good, 0 dupe, 0 nil, 0 busted-call, 0 busted-exchange, "
          "1 unique,",
          0),
      0u)
      << run.out;
  EXPECT_EQ(ReadFile("out/qsos.csv"),
            "callsign,file,line,status,matched_callsign,matched_line,corrected_call,expected\n"
            "DL1KV,logs/a.log,5,good,SV1ABC,4,,\n"
            "DL1KV,logs/a.log,6,unique,,,,\n"
            "SV1ABC,logs/b.log,4,good,DL1KV,5,,\n");
  const std::string results = ReadFile("out/results.csv");
  // DL1KV claims 9, the plug-in scores its log 8*(2+1) = 24 as filed, and
  // with the unique credited, as by default, the same; with it removed, the
  // one good QSO, with a Greek station of its own continent, 5*(1+1).
  EXPECT_NE(results.find("\nDL1KV,SINGLE-OP,9,24,2,1,0,0,0,0,1,0,0,0,0,0,8,3,24,0.0,,\n"),
            std::string::npos)
      << results;
  const Outcome removed = RunCommand(
      KVARO_CHECK, std::string("--out out2 --scp none.scp --uniques remove ") + kPeriod + " logs");
  EXPECT_EQ(removed.status, 0) << removed.err;
  // Only the three figures near the end change between the runs: 8,3,24 becomes 5,2,10.
  EXPECT_NE(ReadFile("out2/results.csv")
                .find("\nDL1KV,SINGLE-OP,9,24,2,1,0,0,0,0,1,0,0,0,0,0,5,2,10,0.0,,\n"),
            std::string::npos)
      << ReadFile("out2/results.csv");
  // The report names the unique by line, time, band, mode and call; 14012 shows as 20m.
  EXPECT_NE(ReadFile("out/ubn/DL1KV.txt").find("line 6: 2013-06-15 1310 20m CW K1ZZ"),
            std::string::npos);
  // The HTML page puts the entrants under one heading per category.
  EXPECT_NE(ReadFile("out/results.html").find("<h2>SINGLE-OP</h2>"), std::string::npos);
}

TEST_F(CheckCliTest, TwoLogsOfOneCallAndFilesThatAreNoLogs) {
  // c.log has a.log's content, and the run keeps c.log and names a.log as set aside. The file with
  // no Cabrillo in it is listed in errors.txt. Neither file makes the exit status nonzero.
  WriteFile("logs/c.log", ReadFile("logs/a.log"));
  WriteFile("logs/notes.txt", "not a log");
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string errors = ReadFile("out/errors.txt");
  EXPECT_NE(errors.find("logs/a.log: set aside for logs/c.log, the later log of DL1KV"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("logs/notes.txt: not a Cabrillo log"), std::string::npos) << errors;
  // The QSOs of the kept log are matched as before, now under logs/c.log.
  EXPECT_NE(ReadFile("out/qsos.csv").find("DL1KV,logs/c.log,5,good"), std::string::npos);
}

// Own calls no two of which may share a report's file name as they stand,
// and names that Linux hides or Windows keeps for its devices.
TEST_F(CheckCliTest, EveryEntrantGetsAReportOfItsOwn) {
  const std::string calls[] = {"SV1ABC/P",
                               "SV1ABC_P",
                               "SV1ABC\\P",
                               std::string("AB\0CD", 5),
                               ".",
                               "..",
                               "CON",
                               "com1.txt",
                               "LPT1",
                               "nul",
                               "AUX",
                               "PRN",
                               std::string(300, 'K')};
  fs::remove_all("logs");
  fs::create_directory("logs");
  int n = 0;
  for (const std::string& call : calls) {
    // The logs are named 10.log upward, so each file name stays plain whatever call the log
    // carries.
    WriteFile("logs/" + std::to_string(10 + n++) + ".log",
              "START-OF-LOG: 3.0\nCALLSIGN: " + call + "\nEND-OF-LOG:\n");
  }
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  ASSERT_EQ(run.status, 0) << run.err;
  // One report for each entrant of the results, each of a different log.
  const std::string results = ReadFile("out/results.csv");
  // Lines of results.csv less the header, one per ranked entrant.
  const auto entrants = std::count(results.begin(), results.end(), '\n') - 1;
  EXPECT_GE(entrants, 1);
  std::map<std::string, int> reports;  // by the log they are of
  // A report's name has 1 to 40 capitals, digits or underscores, with an optional -N suffix that
  // keeps names apart when they would clash.
  const std::regex safe("[A-Z0-9_]{1,40}(-[0-9]+)?\\.txt");
  for (const fs::directory_entry& e : fs::directory_iterator("out/ubn")) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, safe)) << name;
    const std::string text = ReadFile(e.path());
    // The first line of each report ends with its log's path in parentheses. A count above 1 for a
    // path would mean two reports of one log.
    const std::string first = text.substr(0, text.find('\n'));
    const std::size_t open = first.rfind(" (logs/");
    ASSERT_NE(open, std::string::npos) << name;
    EXPECT_EQ(++reports[first.substr(open)], 1) << first.substr(open);
  }
  // As many reports as entrants, so no report was lost to a clash of names.
  EXPECT_EQ(static_cast<long>(reports.size()), entrants);
}

// A CSV file as a spreadsheet reads it: rows of cells.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  // Starts with one open row. Each newline outside quotes closes the current row and opens
  // another, so the text is expected to end with a newline, whose empty row is dropped at the end.
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes a doubled quote is one literal quote character.
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      cell += c;
      ++i;
    } else if (c == '"') {
      // A quote that does not start a doubled pair only toggles quoting and is not kept in the
      // cell.
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == '\n')) {
      rows.back().push_back(cell);
      cell.clear();
      if (c == '\n') rows.emplace_back();
    } else {
      cell += c;
    }
  }
  rows.pop_back();
  return rows;
}

// A spreadsheet may take a cell beginning with =, +, -, @, tab or CR as a formula. The outputs
// must keep such text cells from starting with those characters, and the expected rows show an
// apostrophe put in front.
TEST_F(CheckCliTest, FormulasInTextCellsAreNeutralised) {
  // In capitals, as the category text that groups the results has it.
  const std::string hyperlink = "=HYPERLINK(\"HTTP://X.EXAMPLE/\",\"CLICK\")";
  // =x.log lies outside logs and is named on the command line, so its own path reaches qsos.csv as
  // a text cell.
  WriteFile("=x.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nCATEGORY: " + hyperlink +
                "\nQSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\n"
                "QSO: 14012 CW 2013-06-15 1301 DL1KV 599 002 +SUM(1,2) 599 003\nEND-OF-LOG:\n");
  // A logs/c.log whose callsign and category begin with + and @; its QSO matches DL1KV's second
  // one.
  WriteFile("logs/c.log",
            "START-OF-LOG: 3.0\nCALLSIGN: +SUM(1,2)\nCATEGORY: @A1\n"
            "QSO: 14012 CW 2013-06-15 1301 +SUM(1,2) 599 003 DL1KV 599 002\nEND-OF-LOG:\n");
  // A log with a command-like callsign, a category that begins with a minus sign, and no QSOs.
  WriteFile("logs/d.log",
            "START-OF-LOG: 3.0\nCALLSIGN: =cmd|' /C calc'!A0\nCATEGORY: -1+2\n"
            "END-OF-LOG:\n");
  // Naming the files leaves logs/a.log out, so =x.log is DL1KV's only log. Its name is quoted so
  // that = stays part of one argument.
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod +
                                                  " logs/b.log logs/c.log "
                                                  "logs/d.log '=x.log'");
  ASSERT_EQ(run.status, 0) << run.err;
  const struct {
    const char* file;
    std::vector<std::size_t> textColumns;
    std::vector<std::string> expected;  // a row
  } files[] = {
      {"out/results.csv", {0, 1}, {"DL1KV", "'" + hyperlink}},
      {"out/qsos.csv", {0, 1, 4, 6}, {"DL1KV", "'=x.log", "4", "good", "SV1ABC", "4", ""}},
  };
  for (const auto& f : files) {
    const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(f.file));
    ASSERT_GE(rows.size(), 3u) << f.file;
    bool found = false;
    for (const std::vector<std::string>& row : rows) {
      // Every row has as many cells as the header, so commas inside the quoted cells stayed in
      // their cells.
      ASSERT_EQ(row.size(), rows[0].size()) << f.file << ": " << row[0];
      for (std::size_t column : f.textColumns) {
        const std::string& cell = row[column];
        EXPECT_TRUE(cell.empty() || std::string("=+-@\t\r").find(cell[0]) == std::string::npos)
            << f.file << ": " << cell;
      }
      // std::equal compares only as many cells as the expected row has, from the start of the row.
      found = found || std::equal(f.expected.begin(), f.expected.end(), row.begin());
    }
    EXPECT_TRUE(found) << f.file << ":\n" << ReadFile(f.file);
  }
}

TEST_F(CheckCliTest, LintPrintsProblemsOnly) {
  // The QSO line lacks the time, and the worked station's report and number, so it has 7 columns
  // instead of 10. The file also ends without END-OF-LOG:.
  WriteFile("bad.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nQSO: 14012 CW 2013-06-15 DL1KV 599 001 SV1ABC\n");
  const Outcome run = RunCommand(KVARO_CHECK, "--lint logs/a.log bad.log");
  // --lint prints a verdict per file in the order given and exits 2 when any file has a problem.
  // It writes no output folder.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "logs/a.log: no problems\n"
            "bad.log:3: error: a QSO line has 7 columns, not 10\n"
            "bad.log: warning: the log has no END-OF-LOG: line\n");
  EXPECT_FALSE(fs::exists("out"));
}

// A category value that Cabrillo does not have is an error of the log, with
// its line, in --lint and errors.txt; text typed in place of a 2.0 category
// is a warning.
// The contest's categories are valid, and so are Cabrillo's; a value
// neither knows is an error of --lint and of errors.txt, with its line; a
// committee's own list (--categories) replaces the contest's.
TEST_F(CheckCliTest, LintJudgesTheCategoriesAsTheContestKnowsThem) {
  // MEDIUM is no Cabrillo power, and "soab" is neither a contest category nor a Cabrillo one; each
  // error names its line.
  WriteFile("bad.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nCATEGORY-POWER: MEDIUM\nCATEGORY: soab\n"
            "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\nEND-OF-LOG:\n");
  WriteFile("own.log",
            "START-OF-LOG: 2.0\nCALLSIGN: SV1ABC\nCATEGORY: SOABCW\n"
            "QSO: 14012 CW 2013-06-15 1300 SV1ABC 599 007 DL1KV 599 001\nEND-OF-LOG:\n");
  const std::string problems =
      "bad.log:3: error: CATEGORY-POWER \"MEDIUM\" is not one of HIGH, LOW, QRP\n"
      "bad.log:4: error: CATEGORY \"soab\" is none of the contest's categories (SOABAM, SOABRTTY, "
      "SOABSSB, SOABCW) and no Cabrillo category\n";
  const Outcome lint = RunCommand(KVARO_CHECK, "--lint bad.log own.log");
  EXPECT_EQ(lint.status, 2);
  EXPECT_EQ(lint.out, problems + "own.log: no problems\n");
  // own.log's SOABCW is one of the contest's categories, so linting it alone exits 0.
  EXPECT_EQ(RunCommand(KVARO_CHECK, "--lint own.log").status, 0);
  // A committee file with the one category SOAB and its operator class replaces the contest's
  // list, so SOABCW is rejected.
  WriteFile("categories.txt", "SOAB OPERATOR=SINGLE-OP\n");
  const Outcome own = RunCommand(KVARO_CHECK, "--lint --categories categories.txt own.log");
  EXPECT_EQ(own.status, 2);
  EXPECT_EQ(
      own.out,
      "own.log:3: error: CATEGORY \"SOABCW\" is none of the contest's categories (SOAB) and no "
      "Cabrillo category\n");
  // A bad value in the categories file stops the run with exit 2, naming its file and line on
  // stderr.
  WriteFile("broken.txt", "SOAB POWER=MEDIUM\n");
  const Outcome broken = RunCommand(KVARO_CHECK, "--lint --categories broken.txt own.log");
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err,
            "kvaro-check: broken.txt:1: POWER \"MEDIUM\" is not one of HIGH, LOW, QRP\n");
  // In a full check the same problem goes to errors.txt with the path under logs; only the first
  // problem line is looked for.
  fs::rename("bad.log", "logs/bad.log");
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string errors = ReadFile("out/errors.txt");
  EXPECT_NE(errors.find("logs/" + problems.substr(0, problems.find('\n') + 1)), std::string::npos)
      << errors;
}

// The committee rules on one QSO: the next check applies it, the entrant's
// report shows it with its reason, and a ruling of no line is named.
TEST_F(CheckCliTest, TheCommitteesRulingsReachTheReports) {
  WriteFile("none.scp", "");
  WriteFile("rulings.csv",
            "callsign,time,band,call,status,reason\n"
            "DL1KV,2013-06-15 1310,20m,K1ZZ,good,\"K1ZZ's QSL card, seen by the committee\"\n"
            "DL1KV,2013-06-15 1400,20m,K1ZZ,nil,a line the log does not have\n");
  const Outcome run =
      RunCommand(KVARO_CHECK, std::string("--out out --scp none.scp --rulings rulings.csv ") +
                                  kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  // A ruling that matches no line is only a warning: the exit status stays 0, and the same text
  // also goes to errors.txt.
  EXPECT_EQ(run.err, "kvaro-check: warning: rulings.csv:3: the ruling matches no QSO line\n");
  EXPECT_NE(ReadFile("out/qsos.csv").find("DL1KV,logs/a.log,6,good,,,,\n"), std::string::npos);
  const std::string report = ReadFile("out/ubn/DL1KV.txt");
  EXPECT_NE(report.find("\nrulings (the committee's decisions on single QSOs):\n"
                        "  line 6: 2013-06-15 1310 20m CW K1ZZ sent 599 002 received 599 011\n"
                        "    ruled good (the check said unique): K1ZZ's QSL card, seen by the "
                        "committee\n"),
            std::string::npos)
      << report;
  EXPECT_NE(ReadFile("out/errors.txt").find("rulings.csv:3: the ruling matches no QSO line\n"),
            std::string::npos);
  WriteFile("rulings.csv", "DL1KV,2013-06-15 1310,20m,K1ZZ,fine,why\n");
  const Outcome bad =
      RunCommand(KVARO_CHECK, std::string("--out out --rulings rulings.csv ") + kPeriod + " logs");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("kvaro-check: rulings.csv:1: \"fine\" is none of good, dupe,"),
            std::string::npos)
      << bad.err;
}

// A checklog's lines are checked and are evidence for the other logs, but
// the log is not ranked: it stands apart at the end of the results.
TEST_F(CheckCliTest, AChecklogIsEvidenceButNotRanked) {
  // A 3.0 checklog, set by CATEGORY-OPERATOR in lower case.
  WriteFile("logs/b.log",
            "START-OF-LOG: 3.0\nCALLSIGN: SV1ABC\nCATEGORY-OPERATOR: checklog\n"
            "QSO: 14013 CW 2013-06-15 1301 SV1ABC 599 007 DL1KV 599 001\nEND-OF-LOG:\n");
  // A 2.0 checklog, set by CATEGORY.
  WriteFile("logs/c.log",
            "START-OF-LOG: 2.0\nCALLSIGN: K1ZZ\nCATEGORY: CHECKLOG\n"
            "QSO: 14012 CW 2013-06-15 1310 K1ZZ 599 011 DL1KV 599 002\nEND-OF-LOG:\n");
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  // DL1KV's QSOs with both checklogs are good: matched in their logs.
  std::vector<std::string> statuses;
  // Columns 0, 2, 3, 4 and 5: callsign, line, status, matched callsign and matched line, header
  // included.
  for (const std::vector<std::string>& row : CsvRows(ReadFile("out/qsos.csv")))
    statuses.push_back(row[0] + " " + row[2] + " " + row[3] + " " + row[4] + " " + row[5]);
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "callsign line status matched_callsign matched_line",
                          "DL1KV 5 good SV1ABC 4",
                          "DL1KV 6 good K1ZZ 4",
                          "SV1ABC 4 good DL1KV 5",
                          "K1ZZ 4 good DL1KV 6",
                      }));
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile("out/results.csv"));
  // The header, the one ranked entrant, then both checklogs, whose category shows as CHECKLOG
  // whatever case the log used.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][0] + " " + rows[1][1], "DL1KV SINGLE-OP");
  EXPECT_EQ(rows[2][0] + " " + rows[2][1], "SV1ABC CHECKLOG");
  EXPECT_EQ(rows[3][0] + " " + rows[3][1], "K1ZZ CHECKLOG");
  const std::string html = ReadFile("out/results.html");
  // The page puts the checklogs under their own heading after the ranked entrants, and not under a
  // category heading.
  const std::size_t checklogs = html.find("<h2>Checklogs</h2>");
  ASSERT_NE(checklogs, std::string::npos) << html;
  EXPECT_EQ(html.find("<h2>CHECKLOG</h2>"), std::string::npos);
  EXPECT_GT(html.find("<td>SV1ABC</td>"), checklogs);
  EXPECT_GT(html.find("<td>K1ZZ</td>"), checklogs);
  EXPECT_LT(html.find("<td>DL1KV</td>"), checklogs);
}

// The results as published: places per category by checked score (equal
// scores share a place, the next counts them), the soapbox, the checklogs
// apart by callsign; the page and standings.csv from the same data.
TEST_F(CheckCliTest, TheResultsArePlacesByCategory) {
  fs::create_directory("season");
  // Writes a 2.0 log named after its call, with 20m CW QSOs on 15 June, into season.
  const auto log = [](const std::string& call, const std::string& category, const std::string& more,
                      const std::vector<std::string>& qsos) {
    std::string text =
        "START-OF-LOG: 2.0\nCALLSIGN: " + call + "\nCATEGORY: " + category + "\n" + more;
    for (const std::string& q : qsos) text += "QSO: 14012 CW 2013-06-15 " + q + "\n";
    WriteFile("season/" + call + ".log", text + "END-OF-LOG:\n");
  };
  // SV1ABC works DL1AA, DL1BB and the checklog K1ZZ, each confirmed by the other's log.
  log("SV1ABC", "SOABCW", "",
      {"1300 SV1ABC 599 001 DL1AA 599 001", "1301 SV1ABC 599 002 DL1BB 599 001",
       "1302 SV1ABC 599 003 K1ZZ 599 001"});
  log("DL1AA", "SOABCW", "SOAPBOX: Fine conditions, 73\nSOAPBOX: =see you next year\n",
      {"1300 DL1AA 599 001 SV1ABC 599 001"});
  log("DL1BB", "SOABCW", "", {"1301 DL1BB 599 001 SV1ABC 599 002"});
  log("OH2AA", "SOABCW", "", {"1303 OH2AA 599 001 SV1ABC 599 004"});  // not in SV1ABC's log
  log("K1ZZ", "CHECKLOG", "", {"1302 K1ZZ 599 001 SV1ABC 599 003"});
  log("SV2XX", "SOABSSB", "", {"1304 SV2XX 599 001 DL1AA 599 002"});
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " season");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> got;
  for (const auto& row : CsvRows(ReadFile("out/standings.csv")))
    got.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[8] + " " + row[9]);
  // DL1AA and DL1BB tie for second, so OH2AA, the next, is fourth. DL1AA's two SOAPBOX lines are
  // joined with a blank. The checklog has no place.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "category place callsign note soapbox",
                     "SOABCW 1 SV1ABC  ",
                     "SOABCW 2 DL1AA  Fine conditions, 73 =see you next year",
                     "SOABCW 2 DL1BB  ",
                     "SOABCW 4 OH2AA  ",
                     "SOABSSB 1 SV2XX  ",
                     "CHECKLOG  K1ZZ  ",
                 }));
  const std::string html = ReadFile("out/results.html");
  // Six logs: five ranked in SOABCW and SOABSSB, and one checklog.
  EXPECT_NE(html.find("<p>6 logs checked: 5 in 2 categories, 1 checklog."), std::string::npos)
      << html;
  // The page's rows say what the CSV says, in the same order.
  const std::regex place("<tr><td class=\"n\">([0-9]+)</td><td>([A-Z0-9]+)</td>");
  std::string places;
  for (auto m = std::sregex_iterator(html.begin(), html.end(), place); m != std::sregex_iterator();
       ++m)
    places += (*m)[1].str() + " " + (*m)[2].str() + ", ";
  EXPECT_EQ(places, "1 SV1ABC, 2 DL1AA, 2 DL1BB, 4 OH2AA, 1 SV2XX, ");
  EXPECT_NE(html.find("<td>Fine conditions, 73 =see you next year</td>"), std::string::npos);
  EXPECT_GT(html.find("<td>K1ZZ</td>"), html.find("<h2>Checklogs</h2>"));
}

TEST_F(CheckCliTest, UsageAndUnreadableInput) {
  // No arguments, no --out, no period, a start without a time, and a window of 0 each print the
  // usage with exit 1.
  const std::string cases[] = {"", "logs", "--out out logs",
                               "--out out --start '2013-06-15' --end '2013-06-16 1159' logs",
                               "--out out --window 0 " + std::string(kPeriod) + " logs"};
  for (const std::string& args : cases) {
    const Outcome run = RunCommand(KVARO_CHECK, args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("usage: kvaro-check"), std::string::npos) << args;
  }
  // Numbers that are no numbers, not finite, out of range or followed by more.
  for (const char* option :
       {"--penalty nan", "--penalty inf", "--penalty -inf", "--penalty 1e400", "--penalty -1",
        "--penalty 101", "--penalty 0x10", "--penalty ''", "--penalty ' 1'", "--penalty 1x",
        "--window 5x", "--window 5.5", "--window -5", "--window 1441", "--window 99999999999",
        "--window nan", "--window ''"}) {
    // Non-numbers, infinities, hex, blanks, trailing text, fractions for --window, and values such
    // as -1 and 101 for --penalty or 1441 for --window are refused.
    const std::string args = std::string("--out out ") + option + " " + kPeriod + " logs";
    const Outcome run = RunCommand(KVARO_CHECK, args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("usage: kvaro-check"), std::string::npos) << args;
  }
  fs::create_directory("empty");
  // An empty folder is a run error, exit 2, apart from the usage errors' exit 1.
  const Outcome none = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " empty");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "kvaro-check: no log could be read\n");
  // Sane values are taken as before.
  const Outcome sane = RunCommand(
      KVARO_CHECK, std::string("--out out --penalty 2.5 --window 10 ") + kPeriod + " empty");
  EXPECT_EQ(sane.status, 2) << sane.err;
}

// A log that would flood the terminal and errors.txt: its problems listed up
// to the limit and the rest counted, its data escaped once, and no line of
// errors.txt made by an entrant's bytes.
TEST_F(CheckCliTest, ProblemsAreBoundedAndEscapedOnce) {
  // The first QSO's mode holds an ESC byte, and 120 more lines have the frequency 99999.
  std::string flood = "START-OF-LOG: 3.0\nCALLSIGN: K1ZZ\n";
  flood += "QSO: 14012 C\x1bW 2013-06-15 1300 K1ZZ 599 001 DL1KV 599 001\n";
  for (int i = 0; i < 120; ++i)
    flood += "QSO: 99999 CW 2013-06-15 1300 K1ZZ 599 001 DL1KV 599 001\n";
  WriteFile("logs/flood.log", flood + "END-OF-LOG:\n");
  const Outcome lint = RunCommand(KVARO_CHECK, "--lint logs/flood.log");
  EXPECT_EQ(lint.status, 2);
  // ESC is written once as \x1B; the escaped text is not escaped a second time.
  EXPECT_EQ(lint.out.find("logs/flood.log:3: warning: mode C\\x1BW is none of"), 0u) << lint.out;
  EXPECT_NE(lint.out.find("\nlogs/flood.log: 20 more errors are not listed\n"), std::string::npos);
  // 102 lines: the mode warning, the 100 errors listed, and the line counting the other 20.
  EXPECT_EQ(std::count(lint.out.begin(), lint.out.end(), '\n'), 102);
  const Outcome run = RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string errors = ReadFile("out/errors.txt");
  EXPECT_NE(errors.find("logs/flood.log:3: warning: mode C\\x1BW is none of"), std::string::npos);
  EXPECT_NE(errors.find("logs/flood.log: 20 more errors are not listed\n"), std::string::npos);
  // No raw ESC byte reaches errors.txt.
  EXPECT_EQ(errors.find('\x1b'), std::string::npos);
  // The country file must be one.
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const Outcome cty =
      RunCommand(KVARO_CHECK, std::string("--out out2 --cty fifo ") + kPeriod + " logs");
  EXPECT_EQ(cty.status, 2);
  EXPECT_EQ(cty.err, "kvaro-check: fifo: not a regular file but a FIFO\n");
}

// The committee's files in, and the files of calls without a log, of the
// logs that cost others most and of each entrant's bands out.
TEST_F(CheckCliTest, CommitteeFilesAndTheirResults) {
  fs::create_directory("com");
  WriteFile("com/a.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\n"
            "QSO: 14012 CW 2013-06-15 1300 DL1KV 599 001 SV1ABC 599 007\n"
            "QSO: 14012 CW 2013-06-15 1310 DL1KV 599 002 X9ZZ 599 011\n"
            "QSO: 7012 CW 2013-06-15 1400 DL1KV 599 003 Y9AA 599 004\nEND-OF-LOG:\n");
  WriteFile("com/b.log",
            "START-OF-LOG: 3.0\nCALLSIGN: SV1ABC\n"
            "QSO: 14013 CW 2013-06-15 1301 SV1ABC 599 007 DL1KV 599 001\n"
            "QSO: 14013 CW 2013-06-15 1320 SV1ABC 599 008 X9ZZ 599 012\n"
            "QSO: 7013 CW 2013-06-15 1420 SV1ABC 599 009 Y9AA 599 005\nEND-OF-LOG:\n");
  // OH2BH's QSO with SV1ABC at 1500 has no line in SV1ABC's log, so it is a NIL.
  WriteFile("com/c.log",
            "START-OF-LOG: 3.0\nCALLSIGN: OH2BH\n"
            "QSO: 14014 CW 2013-06-15 1330 OH2BH 599 001 X9ZZ 599 013\n"
            "QSO: 14014 CW 2013-06-15 1500 OH2BH 599 002 SV1ABC 599 010\nEND-OF-LOG:\n");
  WriteFile("scp", "# known calls\nX9ZZ\nDL1KV\n");
  // A lower-case call and a blank before the time are accepted. SV1ABC's date of receipt is past
  // the deadline.
  WriteFile("received.csv", "callsign,received\nDL1KV,2013-06-20 1200\nsv1abc, 2013-06-25 0001\n");
  // Comment lines, blanks and case around the call are ignored, so OH2BH is disqualified.
  WriteFile("dq", "# unsportsmanlike\n  oh2bh  \n");
  WriteFile("empty", "");
  const std::string options = std::string("--out out ") + kPeriod +
                              " --scp scp --missing-min 2 --penalty 1 --received received.csv "
                              "--deadline '2013-06-24 2359' --disqualified dq --good-calls empty "
                              "--bad-calls empty --incomplete empty --do-not-check empty";
  const Outcome run = RunCommand(KVARO_CHECK, options + " com");
  ASSERT_EQ(run.status, 0) << run.err;
  // X9ZZ is worked by three logs and is in the known calls; Y9AA is worked by two and is not. Both
  // reach --missing-min 2.
  EXPECT_EQ(ReadFile("out/missing.csv"), "call,worked_by,in_master_scp\nX9ZZ,3,yes\nY9AA,2,no\n");
  // OH2BH's NIL with SV1ABC, whose log lacks it.
  EXPECT_EQ(ReadFile("out/most-costly.csv"),
            "callsign,errors_caused,nil,busted_call,busted_exchange,qso_lines\n"
            "SV1ABC,1,1,0,0,3\n");
  const std::string results = ReadFile("out/results.csv");
  EXPECT_NE(results.find(",late,disqualified\n"), std::string::npos) << results;
  // Each row ends with the late and disqualified columns: DL1KV neither, SV1ABC late, OH2BH
  // disqualified.
  for (const auto& [call, end] :
       {std::pair{"DL1KV", ",,\n"}, {"SV1ABC", ",yes,\n"}, {"OH2BH", ",,yes\n"}}) {
    const std::size_t row = results.find(std::string("\n") + call + ",");
    ASSERT_NE(row, std::string::npos) << call;
    // Takes the row's last characters, up to and including its newline, and compares them with the
    // expected ending.
    EXPECT_EQ(results.substr(results.find('\n', row + 1) - std::string(end).size() + 1,
                             std::string(end).size()),
              end)
        << call;
  }
  const std::string ubn = ReadFile("out/ubn/OH2BH.txt");
  // OH2BH's report shows the band table, the multipliers lost, and the NIL's 5 points taken off
  // under --penalty 1.
  for (
      const char* expected :
      {"  band       QSOs  checked   points  checked    mults  checked\n"
       "  20m           2        1",
       "multipliers lost: ",
       "penalties (points taken off besides the line's own):\n"
       "  line 4 (nil): 2013-06-15 1500 20m CW SV1ABC sent 599 002 received 599 010: 5 points\n"}) {
    EXPECT_NE(ubn.find(expected), std::string::npos) << expected << "\n" << ubn;
  }
  // A list that cannot be read, or a line of the wrong form, ends the run in
  // one line.
  WriteFile("bad.csv", "callsign,received\nDL1KV,2013-06-20 1200\nDL1KV 2013-06-20\n");
  WriteFile("two", "DL1KV SV1ABC\n");
  const struct {
    std::string args, err;
  } refusals[] = {
      {"--good-calls nofile", "kvaro-check: nofile: no such file\n"},
      {"--received bad.csv --deadline '2013-06-24 2359'",
       "kvaro-check: bad.csv:3: not CALLSIGN,YYYY-MM-DD HHMM\n"},
      {"--bad-calls two", "kvaro-check: two:1: one call a line, not \"DL1KV SV1ABC\"\n"},
  };
  for (const auto& r : refusals) {
    const Outcome refused =
        RunCommand(KVARO_CHECK, std::string("--out out2 ") + kPeriod + " " + r.args + " com");
    EXPECT_EQ(refused.status, 2) << r.args;
    EXPECT_EQ(refused.err, r.err) << r.args;
    // A refused run leaves no output folder behind.
    EXPECT_FALSE(fs::exists("out2")) << r.args;
  }
  // A list of known calls that cannot be read is a warning.
  const Outcome noScp =
      RunCommand(KVARO_CHECK, std::string("--out out3 ") + kPeriod + " --scp nofile com");
  // With the known calls unreadable, the run goes on with exit 0 and every call that only one log
  // worked counts as a unique.
  EXPECT_EQ(noScp.status, 0);
  EXPECT_EQ(noScp.err,
            "kvaro-check: warning: nofile: no such file; every call that one log alone worked "
            "is a unique\n");
}

TEST_F(CheckCliTest, TheScorerReadsCabrillo) {
  // --export on the sample ADIF writes DL1KV.cbr, which the next run reads back.
  const Outcome adif =
      RunCommand(KVARO_SCORE, "--export " + std::string(KVARO_SOURCE_DIR) + "/examples/sample.adi");
  ASSERT_EQ(adif.status, 0) << adif.err;
  // The plug-in's own Cabrillo file scores as the log it was made from.
  const Outcome cabrillo = RunCommand(KVARO_SCORE, "DL1KV.cbr");
  EXPECT_EQ(cabrillo.status, 0) << cabrillo.err;
  // The Cabrillo run's output, less its final newline, equals the ADIF run's output up to the line
  // that begins "File produced".
  EXPECT_EQ(adif.out.substr(0, adif.out.find("\nFile produced")),
            cabrillo.out.substr(0, cabrillo.out.size() - 1));
  const Outcome broken = RunCommand(KVARO_SCORE, "logs/a.log logs/b.log");
  // Two files at once end in exit 1.
  EXPECT_EQ(broken.status, 1);
  WriteFile("bad.log",
            "START-OF-LOG: 3.0\nCALLSIGN: DL1KV\nQSO: 14012 CW 2013-06-15 DL1KV 599 001 SV1ABC\n");
  const Outcome bad = RunCommand(KVARO_SCORE, "bad.log");
  // A malformed QSO line ends scoring with exit 2 and one message naming the file and line.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "kvaro-score: bad.log:3: a QSO line has 7 columns, not 10\n");
}

}  // namespace
}  // namespace kvaro::test
