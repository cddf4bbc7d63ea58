// The operating-time rule: operating periods, the allowance they use up in
// time order, and the period that straddles it.
#include "tools/checker/operating_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvaro::checker {
namespace {

// 2013-06-15 0000 as an OLE date.
constexpr double kDay = 41440.0;
constexpr int kUnreadable = -1;

// A minute of the contest's first day ("1200" is noon); beyond 1440 the next
// day's.
constexpr int At(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

// Lines from `first` to at most `last`, `step` minutes apart.
std::vector<int> Lines(int first, int last, int step) {
  std::vector<int> out;
  for (int m = first; m <= last; m += step) out.push_back(m);
  return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A log of the TIME category with one QSO line at each minute.
readers::CabrilloLog Log(const std::string& time, const std::vector<int>& minutes) {
  readers::CabrilloLog log;
  log.categories.time = time;
  for (int m : minutes) {
    readers::CabrilloQso q;
    q.readable = m != kUnreadable;
    q.minute = q.readable ? MinuteOfOleDate(kDay) + std::chrono::minutes{m} : UtcMinute{};
    log.qsos.push_back(q);
  }
  return log;
}

TEST(OperatingTime, LinesPastTheAllowance) {
  // Noon to six, a line every 45 minutes: one period of exactly six hours.
  const std::vector<int> sixHours = Lines(At(1200), At(1800), 45);
  ASSERT_EQ(sixHours.size(), 9u);
  const struct Case {
    const char* name;
    const char* time;
    int offTime;
    std::vector<int> minutes;
    std::string past;  // one character a line: x past the allowance
  } cases[] = {
      {"no time category: no rule", "", 60, sixHours + std::vector{At(2300)}, ".........."},
      {"7 hours is no category of the rule", "7-HOURS", 60, sixHours + std::vector{At(2300)},
       ".........."},
      {"six hours from the first line to the last fit", "6-HOURS", 60, sixHours, "........."},
      {"a line one minute later does not", "6-HOURS", 60, sixHours + std::vector{At(1801)},
       ".........x"},
      {"a pause of 59 minutes is no off-time", "6-HOURS", 60, Lines(At(1200), At(1900), 59),
       ".......x"},
      {"a pause of 60 minutes is", "6-HOURS", 60,
       Lines(At(1200), At(1655), 59) + Lines(At(1755), At(1900), 59), "........"},
      {"a period past the allowance keeps only its minutes, later ones none", "6-HOURS", 60,
       Lines(At(1200), At(1500), 30) + Lines(At(1600), At(2000), 30) + std::vector{At(2200)},
       "..............xxx"},
      {"an allowance used up: the next period is past", "6-HOURS", 60,
       sixHours + std::vector{At(1900)}, ".........x"},
      {"a period of one line costs a minute", "6-HOURS", 60,
       std::vector{At(800), At(1000)} + Lines(At(1200), At(1750), 50) +
           std::vector{At(1758), At(1759)},
       "...........x"},
      {"the lines in time order, not the file's", "6-HOURS", 60, std::vector{At(1801)} + sixHours,
       "x........."},
      {"unreadable lines are no operating", "6-HOURS", 60, std::vector{kUnreadable} + sixHours,
       ".........."},
      {"the command's off-time", "6-HOURS", 45, sixHours + std::vector{At(1801)}, ".........."},
      {"8 hours", "8-HOURS", 60, Lines(0, 480, 40) + std::vector{481}, ".............x"},
      {"12 hours across midnight", "12-HOURS", 60,
       Lines(At(2000), At(2000) + 720, 40) + std::vector{At(2000) + 721},
       std::string(19, '.') + "x"},
      {"24 hours", "24-HOURS", 60,
       Lines(At(1200), At(1200) + 1440, 55) + std::vector{At(1200) + 1441},
       std::string(27, '.') + "x"},
  };
  for (const Case& c : cases) {
    const std::vector<bool> past = PastAllowance(Log(c.time, c.minutes), c.offTime);
    std::string got;
    for (bool p : past) got += p ? 'x' : '.';
    EXPECT_EQ(got, c.past) << c.name;
  }
}

}  // namespace
}  // namespace kvaro::checker
