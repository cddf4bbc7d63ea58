/*
 * Tests FormatOleDate, which writes a COleDateTime record through strftime-style patterns, and
 * FormatOleDateDayFirst, which writes a day-first date and time. The cases pin how fractions of a
 * second carry into the minute and across midnight, and how days before the epoch read. They also
 * cover the two ends of the OLE range and the empty text for values outside it and for invalid or
 * null records.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ole_date_time.h"

namespace kvaro::test {
namespace {

// Day 0 prints as 1899-12-30, so this count of days from then is 15 June 2013.
constexpr double k15June2013 = 41440.0;

// A fraction of a second close to a minute rounds the minute up: 23:59:59.7 becomes midnight of
// the next day. Values half a day outside the range, and records that are not valid, give an empty
// string.
TEST(DateTime, CabrilloFormTable) {
  struct Case {
    double value;
    std::int32_t status;
    std::string expected;
  } cases[] = {
      {k15June2013 + (9 * 60 + 30) / 1440.0, COleDateTime::valid, "2013-06-15 0930"},
      {k15June2013 + (9 * 3600 + 29 * 60 + 59.6) / 86400.0, COleDateTime::valid, "2013-06-15 0930"},
      {k15June2013 + (23 * 3600 + 59 * 60 + 59.7) / 86400.0, COleDateTime::valid,
       "2013-06-16 0000"},
      {0.0, COleDateTime::valid, "1899-12-30 0000"},
      {-1.25, COleDateTime::valid,
       "1899-12-29 0600"},  // before the epoch the fraction is still the time
      {kOleDateMax, COleDateTime::valid, "9999-12-31 0000"},
      {kOleDateMin, COleDateTime::valid, "0100-01-01 0000"},  // years below 1000 keep four digits
      {-511172.25, COleDateTime::valid, "0500-06-15 0600"},
      {kOleDateMin - 0.5, COleDateTime::valid, ""},
      {kOleDateMax + 0.5, COleDateTime::valid, ""},
      {k15June2013, COleDateTime::invalid, ""},
      {k15June2013, COleDateTime::null, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatOleDate({c.value, c.status}, "%Y-%m-%d %H%M"), c.expected) << c.value;
  }
}

TEST(DateTime, FirstDayOfTheRangeHasAText) {
  const std::string text = FormatOleDate({kOleDateMin, COleDateTime::valid}, "%m-%d %H%M");
  EXPECT_EQ(text, "01-01 0000");
}

TEST(DateTime, StrftimeFormHandlesLongAndEmptyFormats) {
  const COleDateTime date{k15June2013 + 0.5, COleDateTime::valid};
  EXPECT_EQ(FormatOleDate(date, "%A %d %B %Y, %H:%M:%S"), "Saturday 15 June 2013, 12:00:00");
  // Unknown conversions such as %Q, and a lone % at the end, pass through as text, while %% gives
  // one %.
  EXPECT_EQ(FormatOleDate(date, "%a %b %y %j %I%p %w %% %Q %"), "Sat Jun 13 166 12PM 6 % %Q %");
  EXPECT_EQ(FormatOleDate(date, ""), "");
  // A 500-character literal format comes back whole, so the result is not cut to a fixed buffer.
  EXPECT_EQ(FormatOleDate(date, std::string(500, 'x').c_str()), std::string(500, 'x'));
}

// Exact midnight drops the time, day 0 drops the date, and a quarter of a second past midnight
// keeps the time. A value past the range gives an empty text.
TEST(DateTime, DayFirstLocaleFormTable) {
  struct Case {
    double value;
    std::string expected;
  } cases[] = {
      {k15June2013 + 0.5, "15.06.2013 12:00:00"},
      {k15June2013, "15.06.2013"},  // midnight: no time
      {0.75, "18:00:00"},           // day 0: no date
      {0.0, "00:00:00"},
      {k15June2013 + 1.0 / 86400 / 4, "15.06.2013 00:00:00"},  // not exactly midnight
      {kOleDateMax + 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatOleDateDayFirst(c.value), c.expected) << c.value;
}

TEST(DateTime, DefaultRecordIsValidZero) {
  const COleDateTime d;
  const double value = d.value;  // the packed record's field is read by value
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(d.status, COleDateTime::valid);
}

}  // namespace
}  // namespace kvaro::test
