// The robot's store: what is kept of each upload, which log of a callsign is
// the active one, and a database's schema version.
#include "tools/robot/log_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

using robot::LogFacts;
using robot::LogState;
using robot::LogStore;
using robot::Outcome;

LogFacts Facts(const std::string& call, long long lines) {
  LogFacts f;
  f.callsign = call;
  f.category = "SINGLE-OP ALL HIGH CW";
  f.qsoLines = lines;
  f.claimedHeader = 12;
  f.claimedRecomputed = 10;
  f.warnings = {"a.log:5: warning: one", "a.log:9: warning: two"};
  return f;
}

class LogStoreTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    store_ = LogStore::Open(".", error_);
    ASSERT_TRUE(store_) << error_;
  }
  std::unique_ptr<LogStore> store_;
  std::string error_;
};

TEST_F(LogStoreTest, OneActiveLogPerCallsignAndEveryVersionKept) {
  // Bytes as they came: CR LF, a NUL, bytes above 127.
  const std::string first("START-OF-LOG: 3.0\r\n\0\xff\xfe", 22);
  const auto a = store_->Submit(Facts("SV1AAA", 5), first, 1000, "", error_);
  ASSERT_TRUE(a) << error_;
  EXPECT_EQ(a->outcome, Outcome::New);
  EXPECT_EQ(a->code.size(), 32u);
  EXPECT_EQ(a->log.sha256, robot::Sha256Hex(first));

  // Without the code, or with another, the new log goes aside.
  for (const char* code : {"", "0123456789abcdef0123456789abcdef"}) {
    const auto aside = store_->Submit(Facts("SV1AAA", 6), "second", 1001, code, error_);
    ASSERT_TRUE(aside) << error_;
    EXPECT_EQ(aside->outcome, Outcome::KeptAside);
    EXPECT_EQ(aside->log.state, LogState::Aside);
  }
  // Another callsign's code does not replace this one's log.
  const auto b = store_->Submit(Facts("DL1BBB", 3), "b", 1002, "", error_);
  ASSERT_TRUE(b);
  EXPECT_EQ(store_->Submit(Facts("SV1AAA", 7), "third", 1003, b->code, error_)->outcome,
            Outcome::KeptAside);
  // With the active log's code, the new one replaces it.
  const auto c = store_->Submit(Facts("SV1AAA", 8), "fourth", 1004, a->code, error_);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->outcome, Outcome::Replacing);
  // The earlier code no longer replaces anything: the active log is c.
  EXPECT_EQ(store_->Submit(Facts("SV1AAA", 9), "fifth", 1005, a->code, error_)->outcome,
            Outcome::KeptAside);

  const auto active = store_->Active(error_);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].facts.callsign, "DL1BBB");
  EXPECT_EQ(active[1].id, c->log.id);
  EXPECT_EQ(active[1].facts.qsoLines, 8);
  EXPECT_EQ(active[1].facts.warnings, Facts("X", 0).warnings);
  EXPECT_EQ(active[1].facts.claimedHeader, 12);
  EXPECT_EQ(active[1].receivedUnix, 1004);

  const auto all = store_->All(error_);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(store_->Get(a->log.id, error_)->state, LogState::Replaced);
  EXPECT_EQ(store_->Bytes(a->log.id, error_), first);
  EXPECT_EQ(store_->Get(a->log.id, error_)->bytes, 22);
}

TEST_F(LogStoreTest, TheCommitteeAcceptsOrRejectsALogKeptAside) {
  const auto a = store_->Submit(Facts("SV1AAA", 5), "a", 1, "", error_);
  const auto aside1 = store_->Submit(Facts("SV1AAA", 6), "b", 2, "", error_);
  const auto aside2 = store_->Submit(Facts("SV1AAA", 7), "c", 3, "", error_);
  ASSERT_TRUE(a && aside1 && aside2);

  EXPECT_TRUE(store_->Reject(aside2->log.id, error_)) << error_;
  EXPECT_EQ(store_->Get(aside2->log.id, error_)->state, LogState::Rejected);
  EXPECT_TRUE(store_->Accept(aside1->log.id, error_)) << error_;
  EXPECT_EQ(store_->Get(aside1->log.id, error_)->state, LogState::Active);
  EXPECT_EQ(store_->Get(a->log.id, error_)->state, LogState::Replaced);

  // Only a log kept aside can be decided on; nothing changes otherwise.
  for (const std::int64_t id : {a->log.id, aside1->log.id, aside2->log.id, std::int64_t{99}}) {
    std::string error;
    EXPECT_FALSE(store_->Accept(id, error)) << id;
    EXPECT_NE(error.find("not kept aside"), std::string::npos) << error;
    EXPECT_FALSE(store_->Reject(id, error)) << id;
  }
  const auto active = store_->Active(error_);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].id, aside1->log.id);
}

TEST_F(LogStoreTest, KeepsLogsAndSettingsAcrossOpenings) {
  ASSERT_TRUE(store_->Submit(Facts("SV1AAA", 5), "a", 1, "", error_));
  ASSERT_TRUE(store_->SetSetting("deadline", "2023-06-25 2359", error_));
  ASSERT_TRUE(store_->SetSetting("deadline", "2023-06-26 2359", error_));
  store_.reset();
  store_ = LogStore::Open(".", error_);
  ASSERT_TRUE(store_) << error_;
  EXPECT_EQ(store_->Active(error_).size(), 1u);
  EXPECT_EQ(store_->Setting("deadline", error_), "2023-06-26 2359");
  EXPECT_EQ(store_->Setting("none", error_), std::nullopt);
}

// Sets the database's user_version from outside, as a later program would.
void SetUserVersion(const std::string& file, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(LogStoreTest, RefusesADatabaseOfALaterVersionAndLeavesItAsItIs) {
  ASSERT_TRUE(store_->Submit(Facts("SV1AAA", 5), "a", 1, "", error_));
  store_.reset();
  SetUserVersion("robot.db", robot::kSchemaVersion + 1);
  const std::string before = ReadFile("robot.db");
  std::string error;
  EXPECT_EQ(LogStore::Open(".", error), nullptr);
  EXPECT_NE(error.find("made by a later version of kvaro-robot"), std::string::npos) << error;
  EXPECT_EQ(ReadFile("robot.db"), before);
}

TEST_F(LogStoreTest, RefusesAFileThatIsNoDatabase) {
  store_.reset();
  fs::create_directory("other");
  WriteFile("other/robot.db", "START-OF-LOG: 3.0\nthis is a log, not a database\n");
  std::string error;
  EXPECT_EQ(LogStore::Open("other", error), nullptr);
  EXPECT_NE(error.find("other/robot.db"), std::string::npos) << error;
  EXPECT_EQ(ReadFile("other/robot.db"), "START-OF-LOG: 3.0\nthis is a log, not a database\n");
}

TEST(Secrets, HashAndComparison) {
  EXPECT_EQ(robot::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(robot::RandomHex(robot::kReceiptCodeBytes), robot::RandomHex(robot::kReceiptCodeBytes));
  EXPECT_TRUE(robot::SameSecret("abc", "abc"));
  EXPECT_FALSE(robot::SameSecret("abc", "abd"));
  EXPECT_FALSE(robot::SameSecret("abc", "abcd"));
}

}  // namespace
}  // namespace kvaro::test
