// The logs folder as entrants and careless organisers leave it: nothing set
// aside without a note that names it, and the walk goes on past what cannot
// be read.
#include "tools/checker/log_loading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace kvaro::test {
namespace {

using checker::LoadLogs;
using checker::Loaded;

constexpr const char* kPeriod = "--start '2013-06-15 1200' --end '2013-06-16 1159'";

std::string Log(const std::string& call, const std::string& worked) {
  return "START-OF-LOG: 3.0\nCALLSIGN: " + call + "\nCATEGORY: SOABAM\n" +
         "QSO: 14012 CW 2013-06-15 1300 " + call + " 599 001 " + worked + " 599 001\nEND-OF-LOG:\n";
}

class LogLoadingTest : public TempDirTest {
 protected:
  Loaded Load(const std::vector<std::string>& paths) {
    return LoadLogs(paths, {MinuteOfOleDate(41440.5), MinuteOfOleDate(41441.5)}, nullptr,
                    [](std::size_t, std::size_t) {});
  }
};

TEST_F(LogLoadingTest, EverythingSetAsideIsNamedWithItsReason) {
  fs::create_directories("logs/a");
  fs::create_directories("logs/b");
  WriteFile("logs/a/DL1KV.log", Log("DL1KV", "SV1ABC"));
  WriteFile("logs/b/SV1ABC.log", Log("SV1ABC", "DL1KV"));
  WriteFile("elsewhere.log", Log("K1ZZ", "DL1KV"));
  ASSERT_EQ(::mkfifo("logs/a/fifo.log", 0600), 0);
  fs::create_symlink("/dev/zero", "logs/a/zero.log");
  fs::create_symlink("missing.log", "logs/b/dangling.log");
  fs::create_symlink("../a", "logs/b/loop");
  fs::create_symlink("../../elsewhere.log", "logs/b/linked.log");
  struct Case {
    const char* file;
    const char* text;  // what the note says after "FILE: "
  } const cases[] = {
      {"logs/a/fifo.log", "set aside: a FIFO, not a regular file"},
      {"logs/a/zero.log", "set aside: a link to a device, not to a regular file"},
      {"logs/b/dangling.log", "set aside: a link to nothing"},
      {"logs/b/loop", "set aside: a link to a folder, which is not followed"},
  };
  const Loaded loaded = Load({"logs"});
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(std::string(c.file) + ": " + c.text);
  EXPECT_EQ(loaded.notes, expected);
  EXPECT_TRUE(loaded.unread.empty());
  // A link to a regular file is read as the file (logs/b/linked.log).
  std::vector<std::string> calls;
  for (const checker::Entrant& e : loaded.logs) calls.push_back(e.log.callsign);
  EXPECT_EQ(calls, (std::vector<std::string>{"DL1KV", "SV1ABC", "K1ZZ"}));
}

// A log that lost its first line is checked; a file of no log's shape is
// set aside, named with its reason.
TEST_F(LogLoadingTest, ALogWithoutItsFirstLineIsCheckedAndTextIsNot) {
  fs::create_directory("logs");
  std::string headless = Log("DL1KV", "SV1ABC");
  headless.erase(0, headless.find('\n') + 1);
  WriteFile("logs/headless.log", headless);
  WriteFile("logs/letter.txt", "Dear committee,\nmy log follows by post.\n");
  const Loaded loaded = Load({"logs"});
  ASSERT_EQ(loaded.logs.size(), 1u);
  EXPECT_EQ(loaded.logs[0].log.callsign, "DL1KV");
  EXPECT_EQ(loaded.notes,
            std::vector<std::string>{"logs/letter.txt: not a Cabrillo log (no START-OF-LOG: line, "
                                     "nor CALLSIGN: and QSO: lines)"});
}

TEST_F(LogLoadingTest, AnImpossibleOwnCallIsAnErrorOfThatLogOnly) {
  fs::create_directory("logs");
  WriteFile("logs/good.log", Log("DL1KV", "SV1ABC"));
  const std::string calls[] = {std::string(300, 'A') + "1", "../../TMP/X", "<b>K1ZZ</b>", "AB"};
  for (std::size_t i = 0; i < std::size(calls); ++i)
    WriteFile("logs/bad" + std::to_string(i) + ".log", Log(calls[i], "DL1KV"));
  const Loaded loaded = Load({"logs"});
  ASSERT_EQ(loaded.logs.size(), 1u);
  EXPECT_EQ(loaded.logs[0].log.callsign, "DL1KV");
  ASSERT_EQ(loaded.notes.size(), std::size(calls));
  EXPECT_EQ(loaded.notes[0], "logs/bad0.log: CALLSIGN \"" + std::string(40, 'A') +
                                 "...\" is not a callsign: the log cannot be checked");
  EXPECT_EQ(loaded.notes[1],
            "logs/bad1.log: CALLSIGN \"../../TMP/X\" is not a callsign: the log cannot be checked");
}

// A folder that the checking user cannot read: the walk goes on, the folder
// is named in errors.txt and on the terminal, and the exit status says that
// the check may lack entrants. Run as an unprivileged user, since the
// super-user reads any folder.
TEST_F(LogLoadingTest, AnUnreadableFolderIsReportedAndTheWalkGoesOn) {
  fs::create_directories("logs/a");
  fs::create_directories("logs/b");
  fs::create_directories("logs/c");
  WriteFile("logs/a/DL1KV.log", Log("DL1KV", "SV1ABC"));
  WriteFile("logs/b/SV1ABC.log", Log("SV1ABC", "DL1KV"));
  WriteFile("logs/c/K1ZZ.log", Log("K1ZZ", "DL1KV"));
  fs::permissions(dir_, fs::perms::all);
  fs::permissions("logs/b", fs::perms::none);
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const Outcome run =
      RunCommand(asUser + KVARO_CHECK, std::string("--out out ") + kPeriod + " logs");
  fs::permissions("logs/b", fs::perms::owner_all);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err,
            "kvaro-check: warning: logs/b: the folder cannot be read (Permission denied); the logs "
            "in it are not checked\n");
  const std::string errors = ReadFile("out/errors.txt");
  EXPECT_NE(errors.find("logs/b: the folder cannot be read (Permission denied)"), std::string::npos)
      << errors;
  // The logs after the unreadable folder are checked.
  const std::string qsos = ReadFile("out/qsos.csv");
  EXPECT_NE(qsos.find("K1ZZ,logs/c/K1ZZ.log"), std::string::npos) << qsos;
}

}  // namespace
}  // namespace kvaro::test
