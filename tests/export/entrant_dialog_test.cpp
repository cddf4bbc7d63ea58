// The entrant dialog's logic, run by the scripted dialog that plays the operator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/entrant_dialog_ids.h"
#include "export/station_info_dialog.h"
#include "tests/support/fake_platform.h"

namespace kvaro {
namespace {

// Sets all ten fields to different values, so a value that ends up in the wrong box is caught. The
// soapbox and address hold CR LF pairs, so the multi-line boxes are checked for keeping them.
// "SOABAM" is the first item of the category list.
StationInfoDialog Filled() {
  StationInfoDialog d;
  d.callsign = "SV1ABC";
  d.claimed = "154";
  d.club = "RAAG";
  d.category = "SOABAM";
  d.contest = "TRIATHLON-DX-CONTEST";
  d.email = "a@b.gr";
  d.name = "Nikos";
  d.operators = "SV1ABC";
  d.soapbox = "Fun\r\nThanks";
  d.address = "Odos 1\r\nAthens";
  return d;
}

// Lists the fields in one fixed order, so two dialogs compare as a single vector. A field left out
// here would go unchecked wherever Fields is compared.
std::vector<std::string> Fields(const StationInfoDialog& d) {
  return {d.callsign, d.claimed, d.club,      d.category, d.contest,
          d.email,    d.name,    d.operators, d.soapbox,  d.address};
}

TEST(EntrantDialog, OpensWithEveryFieldInItsBox) {
  test::FakePlatform platform;
  // A single Cancel step closes the dialog with no edits, so this test sees only what was put into
  // the boxes when the dialog opened.
  platform.dialogSteps = {{DialogStep::Cancel}};
  StationInfoDialog d = Filled();
  EXPECT_EQ(d.DoModal(platform), kDialogCancel);
  EXPECT_EQ(platform.dialogTemplates, std::vector<int>{IDD_ENTRANT});
  const std::map<int, std::string> shown = {{IDC_CALLSIGN, "SV1ABC"},
                                            {IDC_CLAIMED, "154"},
                                            {IDC_CLUB, "RAAG"},
                                            {IDC_CATEGORY, "SOABAM"},
                                            {IDC_CONTEST, "TRIATHLON-DX-CONTEST"},
                                            {IDC_EMAIL, "a@b.gr"},
                                            {IDC_NAME, "Nikos"},
                                            {IDC_OPERATORS, "SV1ABC"},
                                            {IDC_SOAPBOX, "Fun\r\nThanks"},
                                            {IDC_ADDRESS, "Odos 1\r\nAthens"}};
  // texts() maps each control id to its text, and that includes the edit text of the category
  // combo.
  EXPECT_EQ(platform.shownDialog.texts(), shown);
  // The list order matters: a prefix such as "SOAB" matches several items, and CategoryBox expects
  // the first of them, SOABAM, to be chosen.
  EXPECT_EQ(platform.shownDialog.ComboItems(IDC_CATEGORY),
            (std::vector<std::string>{"SOABAM", "SOABRTTY", "SOABSSB", "SOABCW"}));
}

TEST(EntrantDialog, EveryWayOutButOkLeavesTheFields) {
  const std::vector<DialogStep> edits = {{DialogStep::Type, IDC_NAME, "Other"},
                                         {DialogStep::Type, IDC_CLAIMED, "9"}};
  // Each case lists its steps and the result that DoModal must return. The first case types into
  // two boxes before it cancels, so the edits really were made and then thrown away.
  struct Case {
    std::vector<DialogStep> steps;
    int result;
  } cases[] = {
      {{edits[0], edits[1], {DialogStep::Cancel}}, kDialogCancel},
      {{{DialogStep::Fail}}, kDialogFailed},
  };
  for (const Case& c : cases) {
    test::FakePlatform platform;
    platform.dialogSteps = c.steps;
    StationInfoDialog d = Filled();
    EXPECT_EQ(d.DoModal(platform), c.result);
    // Compared against a fresh Filled() call, so neither the cancelled edits nor a failure may
    // touch any of the ten fields.
    EXPECT_EQ(Fields(d), Fields(Filled()));
  }
}

TEST(EntrantDialog, OkTakesEveryBoxsText) {
  test::FakePlatform platform;
  // The typed operators box is empty and must come back empty, not filled from another field. The
  // name is never touched, so it must keep "Nikos".
  platform.dialogSteps = {{DialogStep::Type, IDC_ADDRESS, "Street 1\r\nTown"},
                          {DialogStep::Type, IDC_CLAIMED, "999"},
                          {DialogStep::Pick, IDC_CATEGORY, "SOABCW"},
                          {DialogStep::Type, IDC_OPERATORS, ""},
                          {DialogStep::Ok}};
  StationInfoDialog d = Filled();
  EXPECT_EQ(d.DoModal(platform), kDialogOk);
  EXPECT_EQ(d.address, "Street 1\r\nTown");
  EXPECT_EQ(d.claimed, "999");
  EXPECT_EQ(d.category, "SOABCW");
  EXPECT_EQ(d.operators, "");
  EXPECT_EQ(d.name, "Nikos");
}

TEST(EntrantDialog, CategoryBox) {
  struct Case {
    std::string field;
    std::vector<DialogStep> steps;
    std::string shown, result;
  } cases[] = {
      {"SOABAM", {}, "SOABAM", "SOABAM"},
      // The first item that begins with the field, ignoring case, is selected.
      {"soabc", {}, "SOABCW", "SOABCW"},
      {"SOAB", {}, "SOABAM", "SOABAM"},
      // A text that begins no item stands in the edit field as it is.
      {"MULTI-OP", {}, "MULTI-OP", "MULTI-OP"},
      // Typed over, it comes back exactly as typed.
      {"SOABAM", {{DialogStep::Type, IDC_CATEGORY, "MULTI-OP"}}, "SOABAM", "MULTI-OP"},
  };
  // Each case starts from a new platform and dialog, and overrides only the category.
  for (const Case& c : cases) {
    test::FakePlatform platform;
    platform.dialogSteps = c.steps;
    StationInfoDialog d = Filled();
    d.category = c.field;
    // Most of these cases have no steps, yet the result is still kDialogOk: running out of steps
    // ends the dialog as if Ok were pressed.
    EXPECT_EQ(d.DoModal(platform), kDialogOk);
    // "shown" is the box text when the dialog opened, before any steps ran. That is why the last
    // case shows SOABAM but returns MULTI-OP.
    EXPECT_EQ(platform.shownDialog.texts().at(IDC_CATEGORY), c.shown) << c.field;
    EXPECT_EQ(d.category, c.result) << c.field;
  }
}

}  // namespace
}  // namespace kvaro
