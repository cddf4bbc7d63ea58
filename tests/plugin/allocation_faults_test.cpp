// Every export catches what is thrown inside it, so a failed allocation is
// swallowed and the host carries on. Here the N-th allocation inside
// AddData0, RemoveData0 and GetResult0 fails, for N = 1, 2, ... until the
// call runs through, and after each failed call the plug-in answers every
// check and the summary as before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "plugin/entry_points.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

struct Qso {
  const char *call, *mode, *prefix, *region, *band;
};

COleDateTime g_time{41440.5, COleDateTime::valid};

void Add(const Qso& q) {
  AddData0("", q.call, &g_time, &g_time, &g_time, &g_time, 0, 14025000, q.mode, "599", "599", "001",
           "002", "", "", "", "", "", "", "", "", "", q.prefix, 0, 0, 0, 0.0, 0.0, "", q.region, "",
           q.band, "");
}

int Remove(const Qso& q) {
  return RemoveData0("", q.call, &g_time, &g_time, &g_time, &g_time, 0, 14025000, q.mode, "599",
                     "599", "001", "002", "", "", "", "", "", "", "", "", "", q.prefix, 0, 0, 0,
                     0.0, 0.0, "", q.region, "", q.band, "");
}

int Check(const Qso& q) {
  char a[8] = {}, b[8] = {};
  return CheckCall0(q.call, 0, 0, q.mode, "", "", "", "", "", "", "", "", "", q.prefix, 0, 0, 0,
                    0.0, 0.0, "", "", "", "", "", q.band, "", a, b);
}

void Reset(int exportFlag) {
  COleDateTime start{41440.5, COleDateTime::valid}, end{41441.5, COleDateTime::valid};
  ResetStats0("", exportFlag, "SV1ABC", &start, &end, "", "", "", "", "", "", "", "", "", "SV", 0,
              0, 0, 0.0, 0.0, "", "EU", "");
}

const std::vector<Qso> kLog = {
    {"DL1ABC", "CW", "DL", "EU", "20"},   {"DL1ABC", "CW", "DL", "EU", "20"},
    {"SV5DKL", "SSB", "SV5", "EU", "20"}, {"JA1NUT", "RTTY", "JA", "AS", "40"},
    {"K1ZZ", "CW", "K", "NA", "40"},      {"SV9CVY", "RTTY", "SV9", "EU", "15"},
};
// What the checks ask about: the logged contacts, and calls, prefixes,
// bands and modes that no contact has.
const std::vector<Qso> kQuestions = [] {
  std::vector<Qso> q = kLog;
  q.insert(q.end(), {{"SV2NEW", "CW", "SV", "EU", "6"},
                     {"DL2NEW", "SSB", "DL", "EU", "20"},
                     {"X", "FM", "SV9", "EU", "15"},
                     {"JA1NUT", "CW", "JA", "AS", "40"}});
  return q;
}();

// Everything the host can ask the plug-in: every check, and the summary.
struct Answers {
  std::vector<int> checks;
  std::string summary;
  bool operator==(const Answers&) const = default;
};

Answers Ask() {
  Answers a;
  for (const Qso& q : kQuestions) a.checks.push_back(Check(q));
  int result = 0;
  a.summary = GetResult0(&result);
  return a;
}

class AllocationFaultsTest : public TempDirTest {
 protected:
  void TearDown() override {
    NativePosixPlatform().messageSink = nullptr;
    TempDirTest::TearDown();
  }
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("Plugins");
    NativePosixPlatform().messageSink = [](const std::string&, const char*) {};
  }
  // The log, and `fillers` more calls on 20 m CW: with 43 of them the
  // tables of calls are full enough that the next new call makes them grow.
  void StartRun(int exportFlag = 0, int fillers = 0) {
    Reset(exportFlag);
    for (const Qso& q : kLog) Add(q);
    for (int i = 0; i < fillers; ++i) {
      const std::string call = "Q" + std::to_string(i);
      Add({call.c_str(), "CW", "Q", "NA", "20"});
    }
  }
};

TEST_F(AllocationFaultsTest, AddData0LeavesTheStateAsItWas) {
  // A new band, prefix, Greek station and mode, where every table of the log
  // takes a new entry; a new call where the tables of calls must grow; and
  // contacts that add nothing new.
  struct Case {
    Qso added;
    int fillers;
    bool allocates;
  } cases[] = {
      {{"SV2NEW", "FM", "SV", "EU", "6"}, 0, true},
      {{"SV2NEW", "CW", "SV", "EU", "20"}, 43, true},
      {{"DL1ABC", "CW", "DL", "EU", "20"}, 0, false},
      {{"X", "CW", "SV9", "EU", "15"}, 0, false},
  };
  for (const Case& c : cases) {
    long n = 1;
    for (;; ++n) {
      StartRun(0, c.fillers);
      const Answers before = Ask();
      if (!FailsAtAllocation(n, [&] { Add(c.added); })) break;
      EXPECT_EQ(Ask(), before) << c.added.call << ", failed allocation " << n;
    }
    EXPECT_EQ(n > 1, c.allocates) << c.added.call;
  }
}

TEST_F(AllocationFaultsTest, RemoveData0LeavesTheStateAsItWas) {
  long n = 1;
  for (;; ++n) {
    StartRun();
    const Answers before = Ask();
    int removed = -1;
    if (!FailsAtAllocation(n, [&] { removed = Remove(kLog[3]); })) break;
    EXPECT_EQ(Ask(), before) << "failed allocation " << n;
  }
  // Nothing in a removal allocates.
  EXPECT_EQ(n, 1);
  StartRun();
  const Answers before = Ask();
  EXPECT_EQ(Remove(kLog[3]), 1);
  EXPECT_NE(Ask(), before);
}

TEST_F(AllocationFaultsTest, GetResult0InAnExportRunLeavesTheStateAndTheFilesAsTheyWere) {
  // The summary and the file of a run without failure.
  WriteFile("SV1ABC.cbr", "the old log\r\n");
  StartRun(1);
  const Answers expected = Ask();
  const std::string newLog = ReadFile("SV1ABC.cbr");
  ASSERT_NE(newLog, "the old log\r\n");

  long n = 1;
  for (;; ++n) {
    WriteFile("SV1ABC.cbr", "the old log\r\n");
    StartRun(1);
    if (!FailsAtAllocation(n, [] {
          int result = 0;
          GetResult0(&result);
        })) {
      break;
    }
    const std::string log = ReadFile("SV1ABC.cbr");
    EXPECT_TRUE(log == "the old log\r\n" || log == newLog) << "failed allocation " << n;
    // Nothing is left beside it: the log, the settings folder and cabrillo.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3)
        << "failed allocation " << n;
    EXPECT_EQ(Ask(), expected) << "failed allocation " << n;
  }
  EXPECT_GT(n, 10);
}

}  // namespace
}  // namespace kvaro::test
