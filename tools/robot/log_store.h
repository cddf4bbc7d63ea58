// The robot's store: every log as it was received, byte for byte, with what
// was read of it, in one SQLite database (DATA/robot.db). A log counts as
// received only once its transaction is committed: the database runs in
// WAL mode with every commit synced (synchronous FULL), so a receipt shown
// after Submit() returns survives a crash of the program or the machine.
// The schema carries its version (PRAGMA user_version) and upgrades itself
// on opening; a database of a later version is refused, never altered.
//
// The file is made readable by its owner only. The store holds it open and
// checks before every change that the file on the disk is still the one it
// opened: a database removed or replaced under a running robot (a careless
// rm, a restore over it) is written to no more, and every change fails with
// a sentence that says so, until the robot is started again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/robot/secrets.h"

struct sqlite3;

namespace kvaro::robot {

inline constexpr int kSchemaVersion = 3;
// A receipt code: this many random bytes, in hex.
inline constexpr std::size_t kReceiptCodeBytes = 16;

// A log's state. Only one log of a callsign is active; a log replaced by a
// later upload with its receipt code is replaced; a log sent without the
// code of the active one is kept aside until the committee accepts or
// rejects it. The committee may reject any log, and delete one: a deleted
// log's bytes are gone, its row and history stay.
enum class LogState { Active, Replaced, Aside, Rejected, Deleted };
const char* StateName(LogState state);

// What was read of a log before it is stored.
struct LogFacts {
  std::string callsign, category;
  long long qsoLines = 0;
  std::optional<long long> claimedHeader, claimedRecomputed;
  std::vector<std::string> warnings;
  // The distinct calls the log worked, upper case: whether anyone worked a
  // newcomer's call is asked of them.
  std::vector<std::string> workedCalls;
};

struct StoredLog {
  std::int64_t id = 0;
  LogFacts facts;
  std::int64_t receivedUnix = 0;  // seconds since 1970, UTC
  std::string sha256;             // of the bytes, in hex
  LogState state = LogState::Active;
  std::int64_t bytes = 0;  // the log's size
  std::string address;     // the client's key (its address, an IPv6 client's /64)
  std::string review;      // why the log awaits the committee's look; empty: it does not
  std::string note;        // the committee's last action on it: "rejected by chair: junk"
};

// One entry of a log's history.
struct LogEvent {
  std::int64_t atUnix = 0;
  std::string who;     // "upload" or the committee member
  std::string action;  // received, replaced, accepted, rejected, deleted, kept
  std::string reason;
};

// An upload as the robot hands it to the store.
struct Upload {
  LogFacts facts;
  std::string_view bytes;
  std::int64_t receivedUnix = 0;
  std::string_view earlierCode;  // the receipt code the entrant gave, if any
  std::string address;           // the client's key
  // The call is in neither the country file nor the list of known calls:
  // unless a stored log worked it, the log is marked for review.
  bool unknownCall = false;
};

// What the store takes before it refuses: stored versions (all but the
// deleted) of one callsign and from one client, and the bytes of every log
// stored. 0: no limit.
struct StoreLimits {
  std::int64_t versionsPerCallsign = 20;
  std::int64_t versionsPerAddress = 100;
  std::int64_t storedBytes = std::int64_t{2} << 30;
};

enum class Refused { No, CallsignVersions, AddressVersions, Storage };

// What happened to an upload.
enum class Outcome {
  New,        // the callsign's first active log
  Replacing,  // replaced the active log, whose receipt code was given
  KeptAside,  // the callsign has an active log and its code was not given
};

struct Receipt {
  StoredLog log;
  Outcome outcome = Outcome::New;
  std::string code;  // the receipt code of this log, shown once
};

// An entrant's report of a check (the checker's ubn/CALL.txt).
struct EntrantReport {
  std::string callsign;
  std::int64_t logId = 0;  // the log checked
  std::string text;
};

// A log's QSO lines as a check judged them: a line each, its fields
// separated by tabs (the review page reads them).
struct LogReview {
  std::int64_t logId = 0;
  std::string callsign;
  std::string text;
};

// The committee's ruling on one QSO of a log, as the checker's rulings file
// names it: the log's callsign, the QSO's minute as logged ("YYYY-MM-DD
// HHMM"), band ("20m") and worked call; the status it is to have (empty:
// the ruling is taken back), why, who ruled and when.
struct QsoRuling {
  std::string callsign, minute, band, call, status, reason, who;
  std::int64_t atUnix = 0;
};

class LogStore {
 public:
  // Opens or makes DIR/robot.db (DIR must exist); nullptr with `error`.
  static std::unique_ptr<LogStore> Open(const std::string& dir, std::string& error);
  ~LogStore();
  LogStore(const LogStore&) = delete;
  LogStore& operator=(const LogStore&) = delete;

  // Stores the log in one transaction: active when the callsign has none
  // or `earlierCode` is the active log's receipt code (that one becomes
  // replaced), else aside. Nothing when it cannot be stored (then nothing of
  // it is): `refused` says which limit it met, or `error` why the database
  // failed.
  std::optional<Receipt> Submit(const Upload& upload, const StoreLimits& limits, Refused& refused,
                                std::string& error);

  // The active logs by callsign; every log, newest first.
  std::vector<StoredLog> Active(std::string& error);
  std::vector<StoredLog> All(std::string& error);
  std::optional<StoredLog> Get(std::int64_t id, std::string& error);
  // A log's bytes as received.
  std::optional<std::string> Bytes(std::int64_t id, std::string& error);

  // The committee's decisions, each in the log's history with who made it
  // and why. Accepted, a log kept aside, rejected or replaced becomes the
  // active one of its callsign (the active one replaced); an active log
  // marked for review is kept (the mark goes). Rejected, any log stays
  // stored but is never used. Deleted, its bytes are gone too. False with
  // `error` when the log cannot be so decided on.
  bool Accept(std::int64_t id, const std::string& who, const std::string& reason,
              std::string& error);
  bool Reject(std::int64_t id, const std::string& who, const std::string& reason,
              std::string& error);
  bool Delete(std::int64_t id, const std::string& who, const std::string& reason,
              std::string& error);
  std::vector<LogEvent> History(std::int64_t id, std::string& error);
  // The bytes of the logs stored (not deleted).
  std::optional<std::int64_t> StoredBytes(std::string& error);

  // A copy of the whole database, consistent, as a new file `path` (made
  // readable by its owner only), written beside it and put in place once
  // it is on the disk.
  bool Backup(const std::string& path, std::string& error);
  // Whether the database file was found removed or replaced.
  bool Lost();

  // The entrants' reports and the logs' reviews of the last check, in place
  // of the check before's.
  bool SetCheckReports(const std::vector<EntrantReport>& reports,
                       const std::vector<LogReview>& reviews, std::string& error);
  // A log's review of the last check; nothing (`error` empty) when the
  // check did not take it.
  std::optional<LogReview> Review(std::int64_t id, std::string& error);
  // Records a ruling (one per QSO: a later one replaces it), or takes it
  // back when its status is empty.
  bool Rule(const QsoRuling& ruling, std::string& error);
  std::vector<QsoRuling> Rulings(std::string& error);
  // Publishes the last check in one transaction: its results page and
  // standings (the settings "published_results", "published_standings" and
  // "published_unix") and its reports.
  bool Publish(const std::string& resultsPage, const std::string& standings, std::int64_t atUnix,
               std::string& error);
  // The published report of the entrant whose receipt code this is (of
  // the callsign's active log or of one it replaced); nothing, `error`
  // empty, for any other code.
  std::optional<EntrantReport> PublishedReport(std::string_view code, std::string& error);

  // Settings kept with the logs (the deadline) and the published results.
  std::optional<std::string> Setting(const std::string& name, std::string& error);
  bool SetSetting(const std::string& name, const std::string& value, std::string& error);

 private:
  LogStore(sqlite3* db, std::string file);
  bool Run(const char* sql, std::string& error);
  // Begins a write transaction on the file the store opened: false, with
  // `error`, when the file is gone or another one.
  bool Begin(std::string& error);
  bool Rollback(std::string& error, const std::string& why);
  bool Record(std::int64_t id, const std::string& who, const char* action,
              const std::string& reason, std::string& error);
  // The log's worked calls counted (+1) or no longer (-1) when the
  // transaction in hand commits.
  void CountWorked(std::int64_t id, int sign);
  bool IsActive(std::int64_t id);
  // Commits the transaction in hand (and its counts); rolls back on failure.
  bool Commit(std::string& error);
  std::vector<StoredLog> Select(const char* where, std::int64_t id, std::string& error);

  std::mutex mutex_;
  sqlite3* db_;
  std::string file_;
  std::uint64_t device_ = 0, inode_ = 0;
  bool lost_ = false;
  // How many active logs worked each call (of the worked table, kept in
  // memory: a newcomer's call is looked up at each upload), and the changes
  // of the transaction in hand.
  std::unordered_map<std::string, int> workedBy_;
  std::vector<std::pair<std::string, int>> pendingWorked_;
};

}  // namespace kvaro::robot
