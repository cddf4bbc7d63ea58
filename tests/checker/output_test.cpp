// What kvaro-check writes and where: the names of the entrants' reports, the
// CSV cells, and the results folder put in place whole.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tools/checker/check_reports.h"

namespace kvaro::test {
namespace {

using checker::CsvText;

// Each case is one call of CsvText. A cell holding a comma, a double quote or a line end is
// wrapped in double quotes, with inner quotes doubled. A cell starting with =, +, @ or -, or with
// a tab or carriage return before =, gains a leading apostrophe and is quoted even without a
// comma, as @A1 shows. Text already starting with an apostrophe, or with = further in, stays as it
// is.
TEST(CsvText, FormulasAreNeutralisedAndEveryCellStaysOne) {
  const struct {
    std::string text, cell;
  } cases[] = {
      {"DL1KV", "DL1KV"},
      {"", ""},
      {"SINGLE-OP ALL", "SINGLE-OP ALL"},
      {"logs/a b.log", "logs/a b.log"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+SUM(1,2)", "\"'+SUM(1,2)\""},
      {"@A1", "\"'@A1\""},
      {"-1+2", "\"'-1+2\""},
      {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"'=1", "'=1"},
      {"a=1", "a=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvText(c.text), c.cell) << c.text;
}

constexpr const char* kPeriod = "--start '2013-06-15 1200' --end '2013-06-16 1159'";

// Each QSO works a distinct station K<i>ZZ. Its time starts at 1200, moves one minute per line and
// wraps after 720 lines: i = 61 is 1301 and i = 720 is 1200 again, so even 1500 lines stay on the
// contest's first day.
std::string Log(const std::string& call, int qsos) {
  std::string log = "START-OF-LOG: 3.0\nCALLSIGN: " + call + "\nCATEGORY: SOAB\n";
  for (int i = 0; i < qsos; ++i) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "QSO: 14012 CW 2013-06-15 %02d%02d %s 599 %03d K%dZZ 599 011\n", 12 + i / 60 % 12,
                  i % 60, call.c_str(), i % 1000, i);
    log += line;
  }
  return log + "END-OF-LOG:\n";
}

// Every file and link below `dir`, with its content or its target.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Links are tested first, so a link is recorded by its target text and never read through. With
  // the iterator's default options, a link to a folder is not descended into. Comparing two
  // snapshots therefore shows whether a run changed any entry below dir.
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      files[name] = ReadFile(it->path());
    } else {
      files[name] = "(folder)";
    }
  }
  return files;
}

class OutputFolderTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("logs");
    WriteFile("logs/a.log", Log("DL1KV", 2));
    WriteFile("logs/b.log", Log("SV1ABC", 1));
  }
  Outcome Check(const std::string& logs = "logs") {
    return RunCommand(KVARO_CHECK, std::string("--out out ") + kPeriod + " " + logs);
  }
  // What the test folder holds besides the logs and the results.
  static std::set<std::string> Leftovers() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    names.erase("logs");
    names.erase("out");
    return names;
  }
};

TEST_F(OutputFolderTest, ASecondRunReplacesTheFirstAsAWhole) {
  ASSERT_EQ(Check().status, 0);
  EXPECT_TRUE(fs::exists("out/ubn/SV1ABC.txt"));
  // What a run that died left beside the folder goes too.
  fs::create_directories("out.partial-999999/ubn");
  WriteFile("out.old-12/qsos.csv", "old");
  // Only one log this time, so a report for SV1ABC could survive only if the old folder were kept.
  const Outcome second = Check("logs/a.log");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(fs::exists("out/ubn/DL1KV.txt"));
  EXPECT_FALSE(fs::exists("out/ubn/SV1ABC.txt"));
  EXPECT_EQ(ReadFile("out/qsos.csv").find("SV1ABC,"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file("out/.kvaro-check"));
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

// Each case builds out, and sometimes a neighbour, afresh, then runs the full check. A refusal
// exits with 2, and the snapshot of the whole test folder must match, so a link's target may not
// change either. Old results without the marker are replaced, but results.csv beside a foreign
// file is refused.
TEST_F(OutputFolderTest, OnlyAnEmptyFolderOrResultsAreReplaced) {
  const struct {
    const char* what;
    void (*make)();
    int status;
    const char* err;
  } cases[] = {
      {"an empty folder", [] { fs::create_directory("out"); }, 0, ""},
      {"results written before the marker",
       [] {
         fs::create_directories("out/ubn");
         for (const char* f : {"out/qsos.csv", "out/results.csv", "out/ubn/K1ZZ.txt"})
           WriteFile(f, "old");
       },
       0, ""},
      {"a folder of other files",
       [] {
         fs::create_directory("out");
         WriteFile("out/thesis.tex", "years of work");
         WriteFile("out/results.csv", "mine");
       },
       2,
       "kvaro-check: out is not empty and holds no kvaro-check results; it is left as it is (give "
       "a new or empty folder, or one a previous run wrote)\n"},
      {"a file", [] { WriteFile("out", "a file"); }, 2, "kvaro-check: out is not a folder\n"},
      {"a link to a results folder",
       [] {
         fs::create_directory("elsewhere");
         WriteFile("elsewhere/.kvaro-check", "");
         WriteFile("elsewhere/keep.txt", "kept");
         fs::create_directory_symlink("elsewhere", "out");
       },
       2, "kvaro-check: out is a symbolic link; give the folder itself\n"},
      {"a link as the lock file",
       [] {
         // A link as out.lock must not lead the run to open victim. The expected message is the
         // system's text for ELOOP, which opening a link without following it gives.
         WriteFile("victim", "kept");
         fs::create_symlink("victim", "out.lock");
       },
       2, "kvaro-check: cannot lock out.lock: Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"out", "elsewhere", "victim", "out.lock"}) fs::remove_all(name);
    c.make();
    const std::map<std::string, std::string> before = Snapshot(".");
    const Outcome run = Check();
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(Snapshot("out").count("ubn/K1ZZ.txt"), 0u) << c.what;
      EXPECT_TRUE(fs::exists("out/ubn/SV1ABC.txt")) << c.what;
    } else {
      EXPECT_EQ(Snapshot("."), before) << c.what;
    }
  }
}

// After a good run, results.html and the DL1KV report become links leading out of the folder, and
// ubn gets a link up to out. The next run must put regular files in their place, create nothing at
// a link's target, keep the logs, and leave no up link.
TEST_F(OutputFolderTest, LinksPlantedInTheResultsAreNotFollowed) {
  ASSERT_EQ(Check().status, 0);
  WriteFile("victim.txt", "precious");
  fs::remove("out/results.html");
  fs::create_symlink("../victim.txt", "out/results.html");
  fs::remove("out/ubn/DL1KV.txt");
  fs::create_symlink("../../planted.txt", "out/ubn/DL1KV.txt");
  fs::create_directory_symlink("..", "out/ubn/up");
  const Outcome run = Check();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("victim.txt"), "precious");
  EXPECT_FALSE(fs::exists("planted.txt"));
  EXPECT_TRUE(fs::exists("logs/a.log"));
  EXPECT_EQ(fs::symlink_status("out/results.html").type(), fs::file_type::regular);
  EXPECT_NE(ReadFile("out/ubn/DL1KV.txt").find("Log check of DL1KV"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status("out/ubn/up")));
}

// The test process holds an exclusive flock on out.lock, as a concurrent run would. The second run
// must exit with 2 and leave the earlier results as they were.
TEST_F(OutputFolderTest, ASecondRunAtTheSameTimeFindsTheFolderBusy) {
  ASSERT_EQ(Check().status, 0);
  const std::map<std::string, std::string> before = Snapshot("out");
  const int lock = ::open("out.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const Outcome busy = Check("logs/a.log");
  EXPECT_EQ(busy.status, 2);
  EXPECT_EQ(busy.err, "kvaro-check: out is busy: another kvaro-check is writing it (out.lock)\n");
  EXPECT_EQ(Snapshot("out"), before);
  ::close(lock);
  // Released, the lock is taken and its file removed at the end.
  EXPECT_EQ(Check("logs/a.log").status, 0);
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

TEST_F(OutputFolderTest, AFullDiskLeavesThePreviousResultsWhole) {
  ASSERT_EQ(Check().status, 0);
  const std::map<std::string, std::string> before = Snapshot("out");
  // Some 60 kB of qsos.csv against a limit of at most 20 kB.
  WriteFile("logs/c.log", Log("K1ZZ", 1500));
  // An ignored SIGXFSZ stays ignored across exec, so a write past the ulimit fails with EFBIG
  // ("File too large") instead of killing the process. The run must then exit with 2, keep the
  // previous results exactly and leave nothing beside them.
  const Outcome full = RunCommand("sh", std::string("-c \"trap '' XFSZ; ulimit -f 20; exec ") +
                                            KVARO_CHECK + " --out out " + kPeriod + " logs\"");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "kvaro-check: cannot write out/qsos.csv: File too large\n");
  EXPECT_EQ(Snapshot("out"), before);
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

}  // namespace
}  // namespace kvaro::test
