// Loading, editing and saving the entrant information, on a real settings
// file in a directory of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "export/entrant_dialog_ids.h"
#include "export/export_context.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

// A relative path, resolved from the test's working directory. SetUp creates the Plugins directory
// it needs.
constexpr const char* kIni = "Plugins/KVARO.ini";

class PrepareEntrantInfoTest : public TempDirTest {
 protected:
  // The base class runs first, then the Plugins directory is created. profileOnDisk makes the fake
  // platform keep the settings in the real file, which ReadFile and WriteFile then inspect.
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("Plugins");
    platform.profileOnDisk = true;
  }
  // Returns 1 when the dialog ends with Ok and 0 on Cancel or Fail. With no steps the dialog ends
  // as Ok, so a bare call also saves.
  int Prepare(const std::string& callsign, std::vector<DialogStep> steps = {}) {
    platform.dialogSteps = std::move(steps);
    return context.PrepareEntrantInfo(callsign, platform);
  }
  // Each test gets a new platform and context, so no steps, station data or QSO lines carry over
  // from another test.
  FakePlatform platform;
  ExportContext context;
};

TEST_F(PrepareEntrantInfoTest, FirstRunWithoutAFile) {
  // With no file, the callsign and operators boxes take the host's callsign, the category opens on
  // SOABAM and the contest on its fixed name. The other boxes stay empty.
  EXPECT_EQ(Prepare("SV1ABC/P"), 1);
  const std::map<int, std::string> shown = {{IDC_CALLSIGN, "SV1ABC/P"},
                                            {IDC_CLAIMED, ""},
                                            {IDC_CLUB, ""},
                                            {IDC_CATEGORY, "SOABAM"},
                                            {IDC_CONTEST, "TRIATHLON-DX-CONTEST"},
                                            {IDC_EMAIL, ""},
                                            {IDC_NAME, ""},
                                            {IDC_OPERATORS, "SV1ABC/P"},
                                            {IDC_SOAPBOX, ""},
                                            {IDC_ADDRESS, ""}};
  EXPECT_EQ(platform.shownDialog.texts(), shown);
  // Ok writes every key except Claimed, under [Settings], in this fixed order, with CR LF line
  // ends. A '/' in the base name becomes '_'.
  EXPECT_EQ(ReadFile(kIni),
            "[Settings]\r\nOperators=SV1ABC/P\r\nName=\r\nAddress=\r\nCategory=SOABAM\r\n"
            "Contest=TRIATHLON-DX-CONTEST\r\nEmail=\r\nClub=\r\nSoapBox=\r\n");
  EXPECT_EQ(context.fileBaseName, "SV1ABC_P");
}

TEST_F(PrepareEntrantInfoTest, OkSavesTheEditsAndReadiesTheContext) {
  // The file holds Claimed=154 and Category=SOABCW, so the test can check which stored values
  // reach the dialog and which survive the save.
  WriteFile(kIni, "[Settings]\r\nClaimed=154\r\nCategory=SOABCW\r\n");
  context.qsoLines = {"old line\r\n"};
  EXPECT_EQ(Prepare("SV1ABC", {{DialogStep::Type, IDC_ADDRESS, "Odos 1\r\nAthens"},
                               {DialogStep::Type, IDC_SOAPBOX, "Fun\r\n"},
                               {DialogStep::Type, IDC_NAME, "Nikos"},
                               {DialogStep::Type, IDC_CALLSIGN, "SV1XYZ"},
                               {DialogStep::Type, IDC_CLAIMED, "999999"},
                               {DialogStep::Pick, IDC_CATEGORY, "SOABRTTY"},
                               {DialogStep::Ok}}),
            1);
  // The stored category is not what the dialog opened on.
  EXPECT_EQ(platform.shownDialog.texts().at(IDC_CATEGORY), "SOABAM");
  // The claimed box shows the stored 154, while the category box does not show the stored SOABCW.
  EXPECT_EQ(platform.shownDialog.texts().at(IDC_CLAIMED), "154");
  // The keys already in the file keep their places and are updated in place, and the missing keys
  // are appended in the fixed order. Claimed stays 154 even though 999999 was typed. Line breaks
  // are stored as <CR><LF> escapes, and no Callsign key is written.
  EXPECT_EQ(ReadFile(kIni),
            "[Settings]\r\nClaimed=154\r\nCategory=SOABRTTY\r\nOperators=SV1ABC\r\nName=Nikos\r\n"
            "Address=Odos 1<CR><LF>Athens\r\nContest=TRIATHLON-DX-CONTEST\r\nEmail=\r\nClub=\r\n"
            "SoapBox=Fun<CR><LF>\r\n");
  const StationInfo& s = context.station;
  // The callsign typed in the dialog goes into the station, while the file base name below still
  // comes from the callsign that Prepare was given.
  EXPECT_EQ(s.callsign, "SV1XYZ");
  EXPECT_EQ(s.claimed, "154");  // an edit of the CLAIMED box is dropped
  // Each line after the first gets an "ADDRESS: " prefix. The soapbox's trailing break yields a
  // final "SOAPBOX: " line with nothing after it.
  EXPECT_EQ(s.address, "Odos 1\r\nADDRESS: Athens");
  EXPECT_EQ(s.soapbox, "Fun\r\nSOAPBOX: ");
  EXPECT_EQ(s.category, "SOABRTTY");
  EXPECT_EQ(context.fileBaseName, "SV1ABC");  // made from the host's callsign
  // Ok clears the QSO lines held from an earlier run.
  EXPECT_TRUE(context.qsoLines.empty());

  // The next run shows the stored texts in plain form, and saving them again
  // without edits leaves the file as it was.
  const std::string saved = ReadFile(kIni);
  // The escapes are decoded back to CR LF for the boxes. The category box opens on SOABAM again,
  // so the next run must pick SOABRTTY once more for the file to stay the same.
  EXPECT_EQ(Prepare("SV1ABC"), 1);
  EXPECT_EQ(platform.shownDialog.texts().at(IDC_ADDRESS), "Odos 1\r\nAthens");
  EXPECT_EQ(platform.shownDialog.texts().at(IDC_CATEGORY), "SOABAM");
  EXPECT_EQ(Prepare("SV1ABC", {{DialogStep::Pick, IDC_CATEGORY, "SOABRTTY"}}), 1);
  // The file is byte for byte what the first save wrote, so storing, loading and storing again
  // changes nothing.
  EXPECT_EQ(ReadFile(kIni), saved);
}

TEST_F(PrepareEntrantInfoTest, CancelLeavesTheFileAndTheLinesAlone) {
  // The file has another section, a line that ends in a bare LF and no final line end. All of it
  // must survive untouched.
  const std::string file = "[Settings]\r\nName=Ann\r\nAddress=a<CR><LF>b\r\n[Other]\nx=1";
  WriteFile(kIni, file);
  // Cancel and Fail are each tried against the same file, with the QSO lines reset before each
  // run.
  for (DialogStep::Kind end : {DialogStep::Cancel, DialogStep::Fail}) {
    context.qsoLines = {"kept\r\n"};
    EXPECT_EQ(Prepare("SV1ABC ", {{DialogStep::Type, IDC_NAME, "Bob"}, {end}}), 0);
    EXPECT_EQ(ReadFile(kIni), file);
    // The station is still loaded from the file even though the dialog was left. It gets Ann from
    // the file, not the typed Bob.
    EXPECT_EQ(context.station.name, "Ann");
    EXPECT_EQ(context.station.address, "a\r\nb");  // plain form
    // The callsign is kept with its trailing blank, while the base name is trimmed.
    EXPECT_EQ(context.station.callsign, "SV1ABC ");
    EXPECT_EQ(context.fileBaseName, "SV1ABC");
    EXPECT_EQ(context.qsoLines, std::vector<std::string>{"kept\r\n"});
  }
}

// A key that is present with an empty value stays empty. Only a missing Operators key falls back
// to the host's callsign.
TEST_F(PrepareEntrantInfoTest, EmptyValueIsNotAMissingKey) {
  WriteFile(kIni, "[Settings]\r\nOperators=\r\n");
  Prepare("SV1ABC", {{DialogStep::Cancel}});
  EXPECT_EQ(context.station.operators, "");
  WriteFile(kIni, "[Settings]\r\nName=x\r\n");
  Prepare("SV1ABC", {{DialogStep::Cancel}});
  EXPECT_EQ(context.station.operators, "SV1ABC");
}

TEST_F(PrepareEntrantInfoTest, ValuesAreCutTo9999Characters) {
  // A cut can end inside an escape, which then stays undecoded.
  const std::string address = std::string(9997, 'a') + "<CR><LF>b";
  WriteFile(kIni,
            "[Settings]\r\nName=" + std::string(12000, 'n') + "\r\nAddress=" + address + "\r\n");
  Prepare("SV1ABC", {{DialogStep::Cancel}});
  // The 12000-character name is cut to exactly 9999 characters.
  EXPECT_EQ(context.station.name, std::string(9999, 'n'));
  EXPECT_EQ(context.station.address, std::string(9997, 'a') + "<C");
}

TEST_F(PrepareEntrantInfoTest, NoValueBreaksTheFilesLines) {
  // Every CR and LF in a single-line value becomes a blank. Typing "Ann\r\nClub=Evil" therefore
  // cannot add a Club line, and Club stays empty.
  EXPECT_EQ(Prepare("SV1ABC", {{DialogStep::Type, IDC_NAME, "Ann\r\nClub=Evil"},
                               {DialogStep::Type, IDC_EMAIL, "a@b\nc"},
                               {DialogStep::Type, IDC_CATEGORY, "SOAB\rAM"},
                               {DialogStep::Ok}}),
            1);
  const std::string ini = ReadFile(kIni);
  EXPECT_NE(ini.find("\r\nName=Ann Club=Evil\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nEmail=a@b c\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nCategory=SOAB AM\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nClub=\r\n"), std::string::npos) << ini;
}

TEST_F(PrepareEntrantInfoTest, UnwritableFileStillConfirms) {
  // With the Plugins directory removed the file cannot be written. Prepare still returns 1 and
  // keeps the typed name in the station.
  fs::remove("Plugins");
  EXPECT_EQ(Prepare("SV1ABC", {{DialogStep::Type, IDC_NAME, "Ann"}}), 1);
  // The save does not create the missing directory.
  EXPECT_FALSE(fs::exists("Plugins"));
  EXPECT_EQ(context.station.name, "Ann");
}

}  // namespace
}  // namespace kvaro::test
