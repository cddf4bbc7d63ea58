// The session-script format: what the scorer writes, the host emulator and
// the golden tests read back unchanged.
#include "tools/session/session_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvaro::session {
namespace {

TEST(SessionScript, LinesReadBackAsWritten) {
  // A ResetLine holds the export flag, the call, the start and end dates, the prefix and the
  // region, as the reads below check.
  const ResetLine reset{
      1, "SV1ABC/P", {41440.0, COleDateTime::valid}, {41441.0, COleDateTime::valid}, "SV", "EU"};
  // 41440.5 + 1/3 has no exact decimal form, so reading it back equal shows that the date text
  // keeps every bit of the double.
  const ContactLine add{"DL1KV",  {41440.5 + 1.0 / 3, COleDateTime::valid},
                        14025000, "CW",
                        "599",    "579",
                        "001",    "017",
                        "DL",     "EU",
                        "20"};
  const CheckLine check{"DL1KV", "CW", "DL", "20"};
  const std::string script = "# a comment\r\n\n" + ResetText(reset) + CheckText(check) +
                             ContactText("add", add) +
                             DialogTypeText(1005, "Line one\r\nand\ta \\ two");
  std::vector<Fields> lines;
  std::vector<int> numbers;
  // The callback returns true to go on. ForEachLine returns true once it has reached the end.
  EXPECT_TRUE(ForEachLine(script, [&](int number, const Fields& f) {
    numbers.push_back(number);
    lines.push_back(f);
    return true;
  }));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(numbers, (std::vector<int>{3, 4, 5, 6}));

  const auto r = ParseReset(lines[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exportFlag, 1);
  EXPECT_EQ(r->call, "SV1ABC/P");
  EXPECT_EQ(r->start.value, 41440.0);
  EXPECT_EQ(r->end.status, COleDateTime::valid);
  EXPECT_EQ(r->region, "EU");
  const auto k = ParseCheck(lines[1]);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->band, "20");
  const auto c = ParseContact(lines[2]);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->time.value, add.time.value);  // the date reads back to the same double
  EXPECT_EQ(c->freqHz, 14025000u);
  EXPECT_EQ(c->exchgReceived, "017");
  EXPECT_EQ(c->band, "20");
  ASSERT_EQ(lines[3].size(), 4u);
  EXPECT_EQ(UnescapeText(lines[3][3]), "Line one\r\nand\ta \\ two");

  // A check line is not a reset line, and an add line with only a call is too short to parse.
  EXPECT_FALSE(ParseReset(lines[1]));
  EXPECT_FALSE(ParseContact(SplitFields("add\tDL1KV")));
}

TEST(SessionScript, DatesAndStops) {
  EXPECT_EQ(ParseDate("null").status, COleDateTime::null);
  EXPECT_EQ(ParseDate("invalid").status, COleDateTime::invalid);
  EXPECT_EQ(ParseDate(FormatDate(0.1)).value, 0.1);
  int seen = 0;
  // The callback returns false on the second line, so the third is never visited and ForEachLine
  // returns false.
  EXPECT_FALSE(ForEachLine("a\nb\nc\n", [&seen](int, const Fields&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace kvaro::session
