#include "base/utc_minute.h"

#include <gtest/gtest.h>

namespace kvaro {
namespace {

// The tools' one type of time: minutes as logs write them, read and shown
// the same everywhere, and the host's OLE dates only at its boundary.
TEST(UtcMinute, MinutesAreReadAndShownAsLogsWriteThem) {
  const std::optional<UtcMinute> noon = ParseMinuteText("2023-06-17 1200");
  ASSERT_TRUE(noon);
  EXPECT_EQ(MinuteText(*noon), "2023-06-17 1200");
  EXPECT_EQ(ParseCabrilloMinute("2023-06-17", "1200"), noon);
  EXPECT_EQ(ParseAdifMinute("20230617", "120059"), noon);  // the seconds dropped
  EXPECT_EQ(ParseAdifMinute("20230617", "1200"), noon);
  // A second falls in its minute, as a deadline's minute is compared.
  EXPECT_EQ(MinuteOfUnixSeconds(1687003259), noon);
  EXPECT_EQ(MinuteOfUnixSeconds(1687003260), *noon + std::chrono::minutes{1});
  EXPECT_EQ(MinuteOfUnixSeconds(-1), MinuteOfUnixSeconds(-60));  // before 1970 too
  // The host's OLE dates, exactly there and back.
  EXPECT_EQ(OleDateOfMinute(*noon), 45094.5);
  EXPECT_EQ(MinuteOfOleDate(45094.5), noon);
  EXPECT_EQ(MinuteOfOleDate(45094.5 + 0.4 / 1440), noon);  // the nearest minute
  EXPECT_EQ(MinuteText(*ParseMinuteText("2024-02-29 2359")), "2024-02-29 2359");
  EXPECT_EQ(MinuteText(*ParseMinuteText("1900-01-01 0000")), "1900-01-01 0000");
  EXPECT_EQ(MinuteText(*ParseMinuteText("9999-12-31 2359")), "9999-12-31 2359");
  for (const char* bad :
       {"", "2023-06-19", "2023-06-19 11:59", "2023-13-19 1159", "2023-06-19 2460",
        "2023-02-29 1200", "1899-12-31 2359", "2023-06-19  1159", "2023-06-1x 1159"})
    EXPECT_FALSE(ParseMinuteText(bad)) << bad;
  for (auto [date, time] : {std::pair{"20130615", "1200"},
                            {"2013-06-15", "120000"},
                            {"2013/06/15", "1200"},
                            {"2013-06-15", "12:0"},
                            {"2013-02-30", "1200"}})
    EXPECT_EQ(ParseCabrilloMinute(date, time), std::nullopt) << date << " " << time;
  for (const auto& [date, time] : {std::pair{"2023061", "1200"},
                                   {"20230617", "12000"},
                                   {"20230617", "120060"},
                                   {"20231317", "1200"}})
    EXPECT_FALSE(ParseAdifMinute(date, time)) << date << " " << time;
}

}  // namespace
}  // namespace kvaro
