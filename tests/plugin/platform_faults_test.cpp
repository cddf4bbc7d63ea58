// Every platform call of an operation that writes files fails in turn, as
// SQLite's OS layer tests do: for N = 1, 2, ... the N-th call fails (alone,
// or with every call after it) until the operation runs without meeting a
// failure. At every N the operation ends with its documented result, and
// every file is either as it was or completely new, never partial; files
// that the plug-in did not create stay as they were, and nothing is left
// behind.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "export/entrant_dialog_ids.h"
#include "platform/profile_text.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

constexpr const char* kOldLog = "START-OF-LOG: 2.0\r\nthe old log\r\nEND-OF-LOG:\r\n";
constexpr const char* kOldSettings =
    "; the operator's comment\r\n[Settings]\r\nOperators=SV1ABC\r\nName=Old Name\r\nAddress=Old<CR><LF>Street\r\n"
    "Claimed=7\r\nCategory=SOABCW\r\nContest=TRIATHLON-DX-CONTEST\r\nEmail=old@example.gr\r\nClub=OLD\r\n"
    "SoapBox=\r\n";
constexpr const char* kExtraHeader = "LOCATION: DX\r\n";

// The files that stand in the host's folder before a run; the last three
// belong to the operator and have names the plug-in might have wanted.
const std::map<std::string, std::string> kOldFiles = {
    {"SV1ABC_P.cbr", kOldLog},
    {"Plugins/KVARO.ini", kOldSettings},
    {"cabrillo.ini", kExtraHeader},
    {"SV1ABC_P.cbr.1.tmp", "the operator's own file"},
    {"Plugins/KVARO.ini.1.tmp", "another of the operator's files"},
    {"notes.txt", "73"},
};

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path());
  }
  return files;
}

class PlatformFaultsTest : public TempDirTest {
 protected:
  void LayOutOldFiles() {
    fs::current_path(old_);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Plugins");
    fs::current_path(dir_);
    for (const auto& [name, bytes] : kOldFiles) WriteFile(dir_ / name, bytes);
  }

  // One export run: the dialog confirmed with a new name, three contacts, a
  // summary. Returns what the host's result pointer received.
  std::int32_t ExportRun(FakePlatform& platform, Plugin& plugin) {
    platform.profileOnDisk = true;
    platform.dialogSteps = {{DialogStep::Type, IDC_NAME, "New Name"}, {DialogStep::Ok}};
    COleDateTime start{41440.5, COleDateTime::valid}, end{41441.5, COleDateTime::valid};
    plugin.ResetStats({1, "SV1ABC/P", &start, &end, "SV", "EU"});
    for (const Contact& c :
         {Contact{"DL1ABC", "CW", "DL", "EU", "20"}, Contact{"SV5DKL", "SSB", "SV5", "EU", "20"},
          Contact{"JA1NUT", "RTTY", "JA", "AS", "40"}}) {
      plugin.AddData(ArgsOf(c));
    }
    std::int32_t result = 0;
    plugin.GetResult(&result);
    return result;
  }
};

// The settings file after any number of complete key writes of a run: each
// key holds its old or its new value, and the text is exactly what writing
// the new ones, in the run's order, into the old file gives.
void ExpectWholeWrites(const std::string& settings, const std::vector<FakePlatform::Write>& writes,
                       int n) {
  std::string rebuilt = kOldSettings;
  for (const FakePlatform::Write& w : writes) {
    const std::optional<std::string> now = GetProfileValue(settings, w.section, w.key);
    if (now && *now == w.value) rebuilt = SetProfileValue(rebuilt, w.section, w.key, w.value);
  }
  EXPECT_EQ(settings, rebuilt) << "failed call " << n;
}

TEST_F(PlatformFaultsTest, ExportRunAtEveryFailedCall) {
  // The run without a failure gives the new files.
  LayOutOldFiles();
  std::map<std::string, std::string> fresh;
  {
    FakePlatform platform;
    Plugin plugin{platform};
    ASSERT_EQ(ExportRun(platform, plugin), -1);
    ASSERT_EQ(platform.messages.back().text, "File produced: SV1ABC_P.cbr");
    fresh = FilesIn(dir_);
    ASSERT_NE(fresh["SV1ABC_P.cbr"], kOldLog);
  }
  for (bool persist : {false, true}) {
    int n = 1;
    for (;; ++n) {
      LayOutOldFiles();
      FakePlatform platform;
      Plugin plugin{platform};
      platform.FailCall(n, persist);
      const std::int32_t result = ExportRun(platform, plugin);
      const bool failed = platform.failed;
      platform.FailCall(0);
      const std::map<std::string, std::string> files = FilesIn(dir_);
      const std::string context =
          "failed call " + std::to_string(n) + (persist ? " and later" : "");

      // Nothing is left behind, and nobody else's file changed. (Only when
      // every later call fails too, the removal of a new file that could not
      // take its place fails as well and leaves it.)
      std::set<std::string> names;
      for (const auto& [name, bytes] : files) {
        if (!(persist && !kOldFiles.contains(name) && name.ends_with(".2.tmp"))) names.insert(name);
      }
      std::set<std::string> expectedNames;
      for (const auto& [name, bytes] : kOldFiles) expectedNames.insert(name);
      EXPECT_EQ(names, expectedNames) << context;
      for (const char* own :
           {"SV1ABC_P.cbr.1.tmp", "Plugins/KVARO.ini.1.tmp", "notes.txt", "cabrillo.ini"}) {
        EXPECT_EQ(files.at(own), kOldFiles.at(own)) << context << ": " << own;
      }
      // The log is the old one or a complete new one, as the box says. (A
      // settings value that could not be read has its default in the header,
      // a "cabrillo.ini" that could not be read is left out.)
      const std::string& log = files.at("SV1ABC_P.cbr");
      const std::string& freshLog = fresh.at("SV1ABC_P.cbr");
      const std::string qsos = freshLog.substr(freshLog.find("QSO: "));
      EXPECT_TRUE(log == kOldLog ||
                  (log.starts_with("START-OF-LOG: 2.0\r\n") && log.ends_with(qsos)))
          << context << "\n"
          << log;
      if (result == -1 && !platform.messages.empty()) {
        const std::string& box = platform.messages.back().text;
        EXPECT_EQ(
            box, log == kOldLog ? "File not produced: SV1ABC_P.cbr" : "File produced: SV1ABC_P.cbr")
            << context;
      }
      // A run whose dialog did not end with OK exports nothing and reports the score.
      if (result != -1) {
        EXPECT_EQ(log, kOldLog) << context;
        EXPECT_EQ(result, plugin.claimedScore()) << context;
      }
      ExpectWholeWrites(files.at("Plugins/KVARO.ini"), platform.writes, n);
      if (!failed) break;
    }
    EXPECT_GT(n, 10) << "the run makes this many platform calls";
  }
}

TEST_F(PlatformFaultsTest, SettingsSaveAtEveryFailedCall) {
  for (bool persist : {false, true}) {
    int n = 1;
    for (;; ++n) {
      LayOutOldFiles();
      FakePlatform platform;
      platform.FailCall(n, persist);
      const bool stored = platform.PosixPlatform::WriteProfileString("Settings", "Name", "New",
                                                                     "Plugins\\KVARO.ini");
      const bool failed = platform.failed;
      platform.FailCall(0);
      std::map<std::string, std::string> files = FilesIn(dir_);
      // When every later call fails, the new file that could not take the
      // old one's place cannot be removed either.
      if (persist) files.erase("Plugins/KVARO.ini.2.tmp");
      EXPECT_EQ(files.size(), kOldFiles.size()) << n;
      EXPECT_EQ(files.at("Plugins/KVARO.ini"),
                stored ? SetProfileValue(kOldSettings, "Settings", "Name", "New")
                       : std::string(kOldSettings))
          << n;
      EXPECT_EQ(files.at("Plugins/KVARO.ini.1.tmp"), kOldFiles.at("Plugins/KVARO.ini.1.tmp")) << n;
      if (!failed) {
        EXPECT_TRUE(stored);
        break;
      }
    }
    EXPECT_GE(n, 6) << "read, create, write, flush, close, put in place";
  }
}

TEST_F(PlatformFaultsTest, WriteProtectedOrUnreadableSettingsAreNeverReplaced) {
  LayOutOldFiles();
  FakePlatform platform;
  fs::permissions("Plugins/KVARO.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(
      platform.PosixPlatform::WriteProfileString("Settings", "Name", "New", "Plugins\\KVARO.ini"));
  EXPECT_EQ(ReadFile("Plugins/KVARO.ini"), kOldSettings);
  // A settings file that is there but cannot be read (here a folder of that
  // name stands for it) is not replaced by one holding only the new key.
  fs::create_directory("Plugins/Other.ini");
  EXPECT_FALSE(
      platform.PosixPlatform::WriteProfileString("Settings", "Name", "New", "Plugins\\Other.ini"));
  EXPECT_TRUE(fs::is_directory("Plugins/Other.ini"));
  EXPECT_EQ(FilesIn(dir_).size(), kOldFiles.size());
}

}  // namespace
}  // namespace kvaro::test
