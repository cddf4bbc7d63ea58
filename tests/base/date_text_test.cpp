/*
 * Checks that ParseAdifDateTime turns an ADIF date and time into an OLE day count, with the time
 * as a fraction of the day. It returns nothing for dates before 1900 and for fields of the wrong
 * form.
 */
#include "base/date_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace kvaro {
namespace {

TEST(DateText, AdifDatesAndTimes) {
  // Noon adds half a day to 41440, the day count the OLE tests use for 15 June 2013.
  EXPECT_EQ(ParseAdifDateTime("20130615", "1200"), 41440.5);
  EXPECT_EQ(ParseAdifDateTime("18991230", "0000"), std::nullopt);  // before 1900
  EXPECT_DOUBLE_EQ(*ParseAdifDateTime("20130615", "060030"), 41440.0 + (6 * 3600 + 30) / 86400.0);
  // Each pair breaks one rule: an impossible day or month, a short date, hour 24, minute 60 or
  // second 60, a short time, a colon, or date dashes.
  for (auto [date, time] : {std::pair{"20130230", "1200"},
                            {"20131315", "1200"},
                            {"2013061", "1200"},
                            {"20130615", "2400"},
                            {"20130615", "1260"},
                            {"20130615", "120060"},
                            {"20130615", "12"},
                            {"20130615", "12:00"},
                            {"2013-06-15", "1200"}}) {
    EXPECT_EQ(ParseAdifDateTime(date, time), std::nullopt) << date << " " << time;
  }
}

}  // namespace
}  // namespace kvaro
