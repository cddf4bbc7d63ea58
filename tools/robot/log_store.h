// The robot's store: every log as it was received, byte for byte, with what
// was read of it, in one SQLite database (DATA/robot.db). A log counts as
// received only once its transaction is committed: the database runs in
// WAL mode with every commit synced (synchronous FULL), so a receipt shown
// after Submit() returns survives a crash of the program or the machine.
// The schema carries its version (PRAGMA user_version) and upgrades itself
// on opening; a database of a later version is refused, never altered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/robot/secrets.h"

struct sqlite3;

namespace kvaro::robot {

inline constexpr int kSchemaVersion = 1;
// A receipt code: this many random bytes, in hex.
inline constexpr std::size_t kReceiptCodeBytes = 16;

// A log's state. Only one log of a callsign is active; a log replaced by a
// later upload with its receipt code is replaced; a log sent without the
// code of the active one is kept aside until the committee accepts or
// rejects it.
enum class LogState { Active, Replaced, Aside, Rejected };
const char* StateName(LogState state);

// What was read of a log before it is stored.
struct LogFacts {
  std::string callsign, category;
  long long qsoLines = 0;
  std::optional<long long> claimedHeader, claimedRecomputed;
  std::vector<std::string> warnings;
};

struct StoredLog {
  std::int64_t id = 0;
  LogFacts facts;
  std::int64_t receivedUnix = 0;  // seconds since 1970, UTC
  std::string sha256;             // of the bytes, in hex
  LogState state = LogState::Active;
  std::int64_t bytes = 0;  // the log's size
};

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

class LogStore {
 public:
  // Opens or makes DIR/robot.db (DIR must exist); nullptr with `error`.
  static std::unique_ptr<LogStore> Open(const std::string& dir, std::string& error);
  ~LogStore();
  LogStore(const LogStore&) = delete;
  LogStore& operator=(const LogStore&) = delete;

  // Stores the log in one transaction: active when the callsign has none
  // or `earlierCode` is the active log's receipt code (that one becomes
  // replaced), else aside. Nothing with `error` when it cannot be stored;
  // then nothing of it is.
  std::optional<Receipt> Submit(const LogFacts& facts, std::string_view bytes,
                                std::int64_t receivedUnix, std::string_view earlierCode,
                                std::string& error);

  // The active logs by callsign; every log, newest first.
  std::vector<StoredLog> Active(std::string& error);
  std::vector<StoredLog> All(std::string& error);
  std::optional<StoredLog> Get(std::int64_t id, std::string& error);
  // A log's bytes as received.
  std::optional<std::string> Bytes(std::int64_t id, std::string& error);

  // The committee's decisions on a log kept aside: accepted, it becomes the
  // active one of its callsign (the active one replaced); rejected, it stays
  // stored but is never used. False with `error` when the log is not aside.
  bool Accept(std::int64_t id, std::string& error);
  bool Reject(std::int64_t id, std::string& error);

  // Settings kept with the logs (the deadline) and the published results.
  std::optional<std::string> Setting(const std::string& name, std::string& error);
  bool SetSetting(const std::string& name, const std::string& value, std::string& error);

 private:
  explicit LogStore(sqlite3* db);
  bool Run(const char* sql, std::string& error);
  std::vector<StoredLog> Select(const char* where, std::int64_t id, std::string& error);

  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace kvaro::robot
