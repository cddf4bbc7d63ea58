// The robot's store: what is kept of each upload, which log of a callsign is
// the active one, and a database's schema version.
#include "tools/robot/log_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kvaro::test {
namespace {

using robot::LogFacts;
using robot::LogState;
using robot::LogStore;
using robot::Outcome;

// Every log built here shares one category, a header claim of 12, a recomputed claim of 10 and the
// same two warnings, so only the callsign and QSO count tell two logs apart, and a stored log's
// warnings can be compared with Facts of any call.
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

// Each test starts with a store opened on the current directory, so the database is the file
// robot.db there, which later tests remove, overwrite and read by that name.
class LogStoreTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    store_ = LogStore::Open(".", error_);
    ASSERT_TRUE(store_) << error_;
  }
  std::optional<robot::Receipt> Submit(const LogFacts& facts, std::string_view bytes,
                                       std::int64_t at, std::string_view code,
                                       const std::string& address = "192.0.2.1",
                                       robot::StoreLimits limits = {}) {
    robot::Upload upload;
    upload.facts = facts;
    upload.bytes = bytes;
    upload.receivedUnix = at;
    upload.earlierCode = code;
    upload.address = address;
    // Reset before each call, so the Refused value a test reads afterwards comes from that call
    // alone.
    refused_ = robot::Refused::No;
    return store_->Submit(upload, limits, refused_, error_);
  }
  std::unique_ptr<LogStore> store_;
  std::string error_;
  robot::Refused refused_ = robot::Refused::No;
};

// Checks the rule that each callsign has one active log, replaced only by a new upload carrying
// the active log's receipt code, while every version stays in the store.
TEST_F(LogStoreTest, OneActiveLogPerCallsignAndEveryVersionKept) {
  // Bytes as they came: CR LF, a NUL, bytes above 127.
  const std::string first("START-OF-LOG: 3.0\r\n\0\xff\xfe", 22);
  const auto a = Submit(Facts("SV1AAA", 5), first, 1000, "");
  ASSERT_TRUE(a) << error_;
  EXPECT_EQ(a->outcome, Outcome::New);
  // The receipt code is 32 characters long; the same length is tested as lowercase hex on the
  // server side.
  EXPECT_EQ(a->code.size(), 32u);
  // The hash is taken over the bytes as given, NUL and high bytes included.
  EXPECT_EQ(a->log.sha256, robot::Sha256Hex(first));

  // Without the code, or with another, the new log goes aside.
  for (const char* code : {"", "0123456789abcdef0123456789abcdef"}) {
    // Each pass stores another version, so both passes add to the count that All returns below.
    const auto aside = Submit(Facts("SV1AAA", 6), "second", 1001, code);
    ASSERT_TRUE(aside) << error_;
    EXPECT_EQ(aside->outcome, Outcome::KeptAside);
    EXPECT_EQ(aside->log.state, LogState::Aside);
  }
  // Another callsign's code does not replace this one's log.
  const auto b = Submit(Facts("DL1BBB", 3), "b", 1002, "");
  ASSERT_TRUE(b);
  // b's code is a real receipt code but belongs to DL1BBB's log, so it cannot replace SV1AAA's.
  EXPECT_EQ(Submit(Facts("SV1AAA", 7), "third", 1003, b->code)->outcome, Outcome::KeptAside);
  // With the active log's code, the new one replaces it.
  const auto c = Submit(Facts("SV1AAA", 8), "fourth", 1004, a->code);
  ASSERT_TRUE(c);
  // a's code matched SV1AAA's active log, so c becomes active and a becomes Replaced.
  EXPECT_EQ(c->outcome, Outcome::Replacing);
  // The earlier code no longer replaces anything: the active log is c.
  EXPECT_EQ(Submit(Facts("SV1AAA", 9), "fifth", 1005, a->code)->outcome, Outcome::KeptAside);

  // One entry per callsign with an active log; the test expects DL1BBB before SV1AAA.
  const auto active = store_->Active(error_);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].facts.callsign, "DL1BBB");
  EXPECT_EQ(active[1].id, c->log.id);
  EXPECT_EQ(active[1].facts.qsoLines, 8);
  EXPECT_EQ(active[1].facts.warnings, Facts("X", 0).warnings);
  EXPECT_EQ(active[1].facts.claimedHeader, 12);
  EXPECT_EQ(active[1].receivedUnix, 1004);

  const auto all = store_->All(error_);
  // Seven versions: a, two kept aside, b, third, c and fifth; nothing submitted is dropped.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(store_->Get(a->log.id, error_)->state, LogState::Replaced);
  EXPECT_EQ(store_->Bytes(a->log.id, error_), first);
  // The stored size is the full 22 bytes, counted past the NUL.
  EXPECT_EQ(store_->Get(a->log.id, error_)->bytes, 22);
}

// A committee decision can be taken on a log in any state except where refused below, and each one
// is appended to that log's history.
TEST_F(LogStoreTest, TheCommitteeDecidesOnAnyLogAndEachDecisionIsInItsHistory) {
  const auto a = Submit(Facts("SV1AAA", 5), "a", 1, "");
  // Without a code, both later versions go aside behind a.
  const auto aside1 = Submit(Facts("SV1AAA", 6), "b", 2, "");
  const auto aside2 = Submit(Facts("SV1AAA", 7), "c", 3, "");
  ASSERT_TRUE(a && aside1 && aside2);
  const std::int64_t idA = a->log.id, id1 = aside1->log.id, id2 = aside2->log.id;

  EXPECT_TRUE(store_->Reject(id2, "chair", "a copy", error_)) << error_;
  // Accepting an aside log makes it active and moves the log that was active to Replaced, keeping
  // one active log per callsign.
  EXPECT_TRUE(store_->Accept(id1, "chair", "", error_)) << error_;
  EXPECT_EQ(store_->Get(id1, error_)->state, LogState::Active);
  EXPECT_EQ(store_->Get(idA, error_)->state, LogState::Replaced);
  // An active log can be rejected: the callsign then has none.
  EXPECT_TRUE(store_->Reject(id1, "chair", "junk", error_)) << error_;
  EXPECT_TRUE(store_->Active(error_).empty());
  // A rejected log can be accepted again, and any log deleted: its bytes go.
  EXPECT_TRUE(store_->Accept(id2, "vice", "the right one after all", error_)) << error_;
  // Delete drops the bytes but keeps the row, its state and its hash.
  EXPECT_TRUE(store_->Delete(idA, "chair", "private data", error_)) << error_;
  EXPECT_EQ(store_->Get(idA, error_)->state, LogState::Deleted);
  EXPECT_EQ(store_->Bytes(idA, error_), std::nullopt);
  EXPECT_EQ(store_->Get(idA, error_)->sha256, robot::Sha256Hex("a"));

  // What cannot be done is refused, and changes nothing.
  const struct {
    bool (LogStore::*decide)(std::int64_t, const std::string&, const std::string&, std::string&);
    std::int64_t id;
    const char* why;
  } refusals[] = {
      {&LogStore::Accept, id2, "is active already"},
      {&LogStore::Accept, idA, "is deleted"},
      {&LogStore::Reject, id1, "no log that can be rejected"},
      {&LogStore::Reject, idA, "no log that can be rejected"},
      {&LogStore::Delete, idA, "no log that can be deleted"},
      {&LogStore::Accept, 99, "there is no log 99"},
  };
  for (const auto& r : refusals) {
    std::string error;
    // The parentheses are needed because ->* binds less tightly than the call.
    EXPECT_FALSE((store_.get()->*r.decide)(r.id, "chair", "", error)) << r.why;
    EXPECT_NE(error.find(r.why), std::string::npos) << error;
  }
  const auto active = store_->Active(error_);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].id, id2);
  // Acceptance writes a note of who accepted and why, in the form "accepted by WHO: REASON".
  EXPECT_EQ(active[0].note, "accepted by vice: the right one after all");

  std::vector<std::string> history;
  for (const robot::LogEvent& e : store_->History(id1, error_))
    history.push_back(e.who + " " + e.action + " " + e.reason);
  // Each event is joined as who, action and reason; an accept with an empty reason leaves the
  // trailing space in "chair accepted ".
  EXPECT_EQ(history, (std::vector<std::string>{"upload received kept aside: the callsign has an "
                                               "active log",
                                               "chair accepted ", "chair rejected junk"}));
  EXPECT_EQ(store_->History(idA, error_).back().action, "deleted");
}

// Limits are checked before anything is written: a refused submission leaves no row and sets
// refused_ to the limit it hit.
TEST_F(LogStoreTest, LimitsRefuseALogBeforeAnyOfItIsStored) {
  robot::StoreLimits limits;
  limits.versionsPerCallsign = 2;
  limits.versionsPerAddress = 3;
  limits.storedBytes = 100;
  ASSERT_TRUE(Submit(Facts("SV1AAA", 1), "1", 1, "", "192.0.2.1", limits));
  ASSERT_TRUE(Submit(Facts("SV1AAA", 1), "2", 2, "", "192.0.2.2", limits));
  // A third SV1AAA version is refused by the callsign limit of 2, though its address is new.
  EXPECT_FALSE(Submit(Facts("SV1AAA", 1), "3", 3, "", "192.0.2.3", limits));
  EXPECT_EQ(refused_, robot::Refused::CallsignVersions);
  ASSERT_TRUE(Submit(Facts("DL1BBB", 1), "4", 4, "", "192.0.2.1", limits));
  ASSERT_TRUE(Submit(Facts("DL2CCC", 1), "5", 5, "", "192.0.2.1", limits));
  EXPECT_FALSE(Submit(Facts("DL3DDD", 1), "6", 6, "", "192.0.2.1", limits));
  EXPECT_EQ(refused_, robot::Refused::AddressVersions);
  // The four stored logs are 1 byte each; 4 + 97 = 101 passes the 100-byte limit.
  EXPECT_FALSE(Submit(Facts("DL4EEE", 1), std::string(97, 'x'), 7, "", "192.0.2.9", limits));
  EXPECT_EQ(refused_, robot::Refused::Storage);
  EXPECT_EQ(store_->All(error_).size(), 4u);
  // A deleted log counts against no limit.
  const std::int64_t first = store_->All(error_).back().id;
  ASSERT_TRUE(store_->Delete(first, "chair", "", error_));
  EXPECT_TRUE(Submit(Facts("SV1AAA", 1), "3", 8, "", "192.0.2.3", limits));
  // The bytes of "2", "4", "5" and the new "3": the deleted "1" no longer counts.
  EXPECT_EQ(store_->StoredBytes(error_), 4);
}

// An upload flagged as an unknown call gets a review note unless some active log has worked that
// call; the check is made at each submission.
TEST_F(LogStoreTest, AnUnknownCallThatNoLogWorkedIsMarkedForReview) {
  robot::Upload upload;
  upload.facts = Facts("ZZ9ZZZ", 1);
  upload.bytes = "junk";
  upload.unknownCall = true;
  // The Upload is filled by hand: no address or time, and default limits.
  const auto junk = store_->Submit(upload, {}, refused_, error_);
  ASSERT_TRUE(junk) << error_;
  EXPECT_NE(junk->log.review.find("no log received has worked it"), std::string::npos);
  EXPECT_EQ(store_->Get(junk->log.id, error_)->review, junk->log.review);

  // Once an active log has worked a newcomer, the newcomer is no stranger.
  LogFacts worker = Facts("SV1AAA", 1);
  worker.workedCalls = {"DL1NEW", "SV1AAA"};
  ASSERT_TRUE(Submit(worker, "w", 2, ""));
  upload.facts = Facts("DL1NEW", 1);
  // upload still has unknownCall set, yet DL1NEW gets no note because SV1AAA's active log lists it
  // among its worked calls.
  EXPECT_EQ(store_->Submit(upload, {}, refused_, error_)->log.review, "");
  // So it stays when the store is opened again; when the log that worked it
  // is rejected, the newcomer is a stranger again.
  store_.reset();
  // After reopening, the worked calls must come from the database, not from memory of the earlier
  // store object.
  store_ = LogStore::Open(".", error_);
  ASSERT_TRUE(store_) << error_;
  EXPECT_EQ(store_->Submit(upload, {}, refused_, error_)->log.review, "");
  // The test assumes SV1AAA sorts second among the active logs and checks the callsign before
  // rejecting.
  const std::int64_t workerId = store_->Active(error_)[1].id;
  ASSERT_EQ(store_->Get(workerId, error_)->facts.callsign, "SV1AAA");
  ASSERT_TRUE(store_->Reject(workerId, "chair", "", error_));
  EXPECT_NE(store_->Submit(upload, {}, refused_, error_)->log.review, "");
  // Keeping the marked log takes its mark away.
  EXPECT_TRUE(store_->Accept(junk->log.id, "chair", "a new station", error_)) << error_;
  EXPECT_EQ(store_->Get(junk->log.id, error_)->review, "");
  EXPECT_EQ(store_->History(junk->log.id, error_).back().action, "kept");
}

// Once the file under the store is removed or swapped, the store reports itself lost and refuses
// every write, including settings, decisions and backups.
TEST_F(LogStoreTest, ADatabaseRemovedOrReplacedUnderTheStoreIsWrittenToNoMore) {
  ASSERT_TRUE(Submit(Facts("SV1AAA", 5), "a", 1, ""));
  for (const char* how : {"removed", "replaced"}) {
    SCOPED_TRACE(how);
    fs::remove("robot.db");
    // An empty file at the same path counts as a replacement.
    if (std::string(how) == "replaced") WriteFile("robot.db", "");
    EXPECT_FALSE(Submit(Facts("DL1BBB", 5), "b", 2, ""));
    EXPECT_NE(error_.find("was removed or replaced while the robot ran"), std::string::npos)
        << error_;
    EXPECT_TRUE(store_->Lost());
    std::string error;
    EXPECT_FALSE(store_->SetSetting("deadline", "x", error));
    EXPECT_FALSE(store_->Reject(1, "chair", "", error));
    EXPECT_FALSE(store_->Backup("copy.db", error));
  }
}

TEST_F(LogStoreTest, TheDatabaseAndItsBackupsAreTheOwnersAlone) {
  store_.reset();
  fs::create_directory("open");
  // With the directory open to all and the umask at 0, nothing outside the store limits the
  // permissions, so the 0600 mode seen below comes from the store itself.
  fs::permissions("open", fs::perms::all);
  const mode_t mask = ::umask(0);
  store_ = LogStore::Open("open", error_);
  ::umask(mask);
  ASSERT_TRUE(store_) << error_;
  ASSERT_TRUE(Submit(Facts("SV1AAA", 5), "a", 1, ""));
  EXPECT_EQ(fs::status("open/robot.db").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(store_->Backup("open/copy.db", error_)) << error_;
  // No file with the .partial suffix remains once Backup returns.
  EXPECT_FALSE(fs::exists("open/copy.db.partial"));
  EXPECT_EQ(fs::status("open/copy.db").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The copy is a database of its own with the log.
  fs::create_directory("restored");
  fs::copy_file("open/copy.db", "restored/robot.db");
  // The copy opens as a store in its own right, with the active log and its bytes.
  const auto restored = LogStore::Open("restored", error_);
  ASSERT_TRUE(restored) << error_;
  ASSERT_EQ(restored->Active(error_).size(), 1u);
  EXPECT_EQ(restored->Bytes(restored->Active(error_)[0].id, error_), "a");
}

TEST_F(LogStoreTest, KeepsLogsAndSettingsAcrossOpenings) {
  ASSERT_TRUE(Submit(Facts("SV1AAA", 5), "a", 1, ""));
  ASSERT_TRUE(store_->SetSetting("deadline", "2023-06-25 2359", error_));
  // A second SetSetting on the same name overwrites the first.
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
  // Writes user_version straight through SQLite, bypassing LogStore.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(LogStoreTest, RefusesADatabaseOfALaterVersionAndLeavesItAsItIs) {
  ASSERT_TRUE(Submit(Facts("SV1AAA", 5), "a", 1, ""));
  // The store is closed first so the version is changed with no store holding the file.
  store_.reset();
  SetUserVersion("robot.db", robot::kSchemaVersion + 1);
  const std::string before = ReadFile("robot.db");
  std::string error;
  EXPECT_EQ(LogStore::Open(".", error), nullptr);
  EXPECT_NE(error.find("made by a later version of kvaro-robot"), std::string::npos) << error;
  // A refused database is left byte for byte as it was.
  EXPECT_EQ(ReadFile("robot.db"), before);
}

TEST_F(LogStoreTest, RefusesAFileThatIsNoDatabase) {
  store_.reset();
  fs::create_directory("other");
  WriteFile("other/robot.db", "START-OF-LOG: 3.0\nthis is a log, not a database\n");
  std::string error;
  EXPECT_EQ(LogStore::Open("other", error), nullptr);
  EXPECT_NE(error.find("other/robot.db"), std::string::npos) << error;
  // The file that is no database stays unchanged and the error names its path.
  EXPECT_EQ(ReadFile("other/robot.db"), "START-OF-LOG: 3.0\nthis is a log, not a database\n");
}

TEST_F(LogStoreTest, ASchema1DatabaseIsUpgradedWithItsLogs) {
  store_.reset();
  fs::create_directory("old");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("old/robot.db", &db), SQLITE_OK);
  // A schema 1 database built by hand: no history table, and a state CHECK listing only active,
  // replaced, aside and rejected.
  ASSERT_EQ(sqlite3_exec(
                db,
                "CREATE TABLE logs(id INTEGER PRIMARY KEY, callsign TEXT NOT NULL, category TEXT "
                "NOT NULL, qso_lines INTEGER NOT NULL, claimed_header INTEGER, claimed_recomputed "
                "INTEGER, warnings TEXT NOT NULL, received_unix INTEGER NOT NULL, sha256 TEXT NOT "
                "NULL, code_sha256 TEXT NOT NULL, state TEXT NOT NULL CHECK(state IN "
                "('active','replaced','aside','rejected')), bytes BLOB NOT NULL);"
                "CREATE UNIQUE INDEX logs_one_active ON logs(callsign) WHERE state = 'active';"
                "CREATE TABLE settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "INSERT INTO logs VALUES(7, 'SV1AAA', 'CAT', 5, 12, 10, '', 1000, 'h', 'c', "
                "'active', x'4142');"
                "INSERT INTO settings VALUES('deadline', '2023-06-26 2359');"
                "PRAGMA user_version=1;",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  store_ = LogStore::Open("old", error_);
  ASSERT_TRUE(store_) << error_;
  const auto log = store_->Get(7, error_);
  ASSERT_TRUE(log) << error_;
  EXPECT_EQ(log->state, LogState::Active);
  EXPECT_EQ(log->bytes, 2);
  EXPECT_EQ(store_->Bytes(7, error_), "AB");
  // After the upgrade the log has one history event, though schema 1 kept none.
  EXPECT_EQ(store_->History(7, error_).size(), 1u);
  EXPECT_EQ(store_->Setting("deadline", error_), "2023-06-26 2359");
  // Delete must succeed on the upgraded database, though schema 1's CHECK named no deleted state.
  EXPECT_TRUE(store_->Delete(7, "chair", "", error_)) << error_;
}

TEST(Secrets, HashAndComparison) {
  EXPECT_EQ(robot::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two random codes of the receipt size differ.
  EXPECT_NE(robot::RandomHex(robot::kReceiptCodeBytes), robot::RandomHex(robot::kReceiptCodeBytes));
  EXPECT_TRUE(robot::SameSecret("abc", "abc"));
  EXPECT_FALSE(robot::SameSecret("abc", "abd"));
  // Strings of different length never count as the same secret.
  EXPECT_FALSE(robot::SameSecret("abc", "abcd"));
}

}  // namespace
}  // namespace kvaro::test
