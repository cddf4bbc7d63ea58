// The operator's page of the report's small log: what it shows, as data
// and markup.
#include <gtest/gtest.h>

#include <string>

#include "tests/scorer/report_fixture.h"
#include "tools/scorer/report_html.h"

namespace kvaro::scorer {
namespace {

TEST_F(ReportTest, PageShowsEveryQsoAndTheChecks) {
  const std::string page = ReportHtml(input);
  const auto has = [&page](const std::string& text) {
    return page.find(text) != std::string::npos;
  };
  EXPECT_TRUE(has(
      "<b id=\"claimed-score\">90</b> = 18 points &times; (4 prefixes per band + 1 Greek stations per band)"));
  // Every QSO with its country, points and why, new prefix, new Greek station, dupe.
  EXPECT_TRUE(has(
      "[\"2023-06-17 12:00\",\"20\",\"CW\",\"SV1ABC\",\"Greece\",\"EU\",5,\"Greek station, same continent\",1,1,0]"));
  EXPECT_TRUE(has(
      "[\"2023-06-17 12:01\",\"20\",\"CW\",\"K1ZZ\",\"United States\",\"NA\",3,\"other continent\",1,0,0]"));
  EXPECT_TRUE(has(
      "[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"United States\",\"NA\",3,\"other continent\",0,0,1]"));
  EXPECT_TRUE(has(
      "[\"2023-06-17 13:11\",\"40\",\"CW\",\"DL2AB\",\"Germany\",\"EU\",1,\"own country\",1,0,0]"));
  // The checks, each with its QSO.
  EXPECT_TRUE(has(
      "[\"2023-06-17 12:02\",\"20\",\"CW\",\"K1ZY\",\"near miss\",\"K1ZY is one edit from K1ZZ on this band\"]"));
  EXPECT_TRUE(has(
      "[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"exchange\",\"K1ZZ sent 015 after 020 at 2023-06-17 12:01\"]"));
  EXPECT_TRUE(
      has("[\"2023-06-17 13:10\",\"20\",\"CW\",\"K1ZZ\",\"serial\",\"sent 003 after 004\"]"));
  EXPECT_TRUE(has(
      "[\"2023-06-17 13:12\",\"40\",\"CW\",\"QQ9QQ\",\"unknown call\",\"QQ9QQ is not in the super-check-partial list\"]"));
  EXPECT_FALSE(
      has("\"K1ZZ is one edit from K1ZY"));  // the call logged more often is not the suspect
  EXPECT_TRUE(has("<li>line 7: a note</li>"));
  // Three QSOs within ten minutes, and one break of 68 minutes.
  EXPECT_TRUE(has("<b id=\"best-10\">3 QSOs</b>"));
  EXPECT_TRUE(has("<b id=\"off-time\">1 h 08 min</b>1 break of 30 minutes or more"));
  EXPECT_TRUE(has("Made from <b>log.adi</b> by kvaro-score"));
  EXPECT_FALSE(has("src=\"http"));  // nothing is fetched
}

}  // namespace
}  // namespace kvaro::scorer
