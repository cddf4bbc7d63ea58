#include "tools/robot/log_store.h"

#include <sqlite3.h>

#include <array>

namespace kvaro::robot {
namespace {

// Each version's step from the one before it; the database's user_version
// says how many have run.
constexpr std::array<const char*, kSchemaVersion> kUpgrades = {
    // 1: the logs, the settings.
    "CREATE TABLE logs("
    " id INTEGER PRIMARY KEY,"
    " callsign TEXT NOT NULL,"
    " category TEXT NOT NULL,"
    " qso_lines INTEGER NOT NULL,"
    " claimed_header INTEGER,"
    " claimed_recomputed INTEGER,"
    " warnings TEXT NOT NULL,"
    " received_unix INTEGER NOT NULL,"
    " sha256 TEXT NOT NULL,"
    " code_sha256 TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK(state IN ('active','replaced','aside','rejected')),"
    " bytes BLOB NOT NULL);"
    "CREATE UNIQUE INDEX logs_one_active ON logs(callsign) WHERE state = 'active';"
    "CREATE TABLE settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);",
};

const char* const kStateNames[] = {"active", "replaced", "aside", "rejected"};

LogState StateOf(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (name == kStateNames[i]) return static_cast<LogState>(i);
  return LogState::Rejected;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// One prepared statement, finalized on every way out.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, const std::optional<long long>& v) {
    if (v)
      sqlite3_bind_int64(stmt_, i, *v);
    else
      sqlite3_bind_null(stmt_, i);
  }
  void BindBlob(int i, std::string_view v) {
    sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
  std::optional<long long> MaybeInt(int i) {
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(stmt_, i);
  }
  std::string Text(int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }
  std::string Blob(int i) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }
  std::string Error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kColumns =
    "SELECT id, callsign, category, qso_lines, claimed_header, claimed_recomputed, warnings,"
    " received_unix, sha256, state, length(bytes) FROM logs ";

StoredLog RowOf(Statement& s) {
  StoredLog log;
  log.id = s.Int(0);
  log.facts.callsign = s.Text(1);
  log.facts.category = s.Text(2);
  log.facts.qsoLines = s.Int(3);
  log.facts.claimedHeader = s.MaybeInt(4);
  log.facts.claimedRecomputed = s.MaybeInt(5);
  log.facts.warnings = Split(s.Text(6));
  log.receivedUnix = s.Int(7);
  log.sha256 = s.Text(8);
  log.state = StateOf(s.Text(9));
  log.bytes = s.Int(10);
  return log;
}

}  // namespace

const char* StateName(LogState state) { return kStateNames[static_cast<int>(state)]; }

std::unique_ptr<LogStore> LogStore::Open(const std::string& dir, std::string& error) {
  const std::string file = dir + "/robot.db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(
          file.c_str(), &db,
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
          nullptr) != SQLITE_OK) {
    error = file + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<LogStore> store(new LogStore(db));
  sqlite3_busy_timeout(db, 10'000);
  // The journal first: WAL, with every commit synced to the disk.
  {
    Statement wal(db, "PRAGMA journal_mode=WAL");
    if (wal.Step() != SQLITE_ROW || wal.Text(0) != "wal") {
      error = file + ": the database cannot use a write-ahead log";
      return nullptr;
    }
  }
  if (!store->Run("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", error) ||
      !store->Run("BEGIN IMMEDIATE", error)) {
    error = file + ": " + error;
    return nullptr;
  }
  Statement version(db, "PRAGMA user_version");
  const std::int64_t have = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
  if (have < 0 || have > kSchemaVersion) {
    store->Run("ROLLBACK", error);
    error = file + ": " +
            (have < 0 ? std::string("not a database")
                      : "made by a later version of kvaro-robot (schema " + std::to_string(have) +
                            ", this one knows " + std::to_string(kSchemaVersion) + ")");
    return nullptr;
  }
  for (std::int64_t step = have; step < kSchemaVersion; ++step) {
    if (!store->Run(kUpgrades[static_cast<std::size_t>(step)], error)) {
      const std::string why = error;
      store->Run("ROLLBACK", error);
      error = file + ": the upgrade to schema " + std::to_string(step + 1) + " failed: " + why;
      return nullptr;
    }
  }
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!store->Run(setVersion.c_str(), error) || !store->Run("COMMIT", error)) {
    std::string ignored;
    store->Run("ROLLBACK", ignored);
    error = file + ": " + error;
    return nullptr;
  }
  return store;
}

LogStore::LogStore(sqlite3* db) : db_(db) {}
LogStore::~LogStore() { sqlite3_close(db_); }

bool LogStore::Run(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

std::optional<Receipt> LogStore::Submit(const LogFacts& facts, std::string_view bytes,
                                        std::int64_t receivedUnix, std::string_view earlierCode,
                                        std::string& error) {
  Receipt receipt;
  receipt.code = RandomHex(kReceiptCodeBytes);
  receipt.log.facts = facts;
  receipt.log.receivedUnix = receivedUnix;
  receipt.log.sha256 = Sha256Hex(bytes);
  receipt.log.bytes = static_cast<std::int64_t>(bytes.size());

  std::lock_guard<std::mutex> lock(mutex_);
  if (!Run("BEGIN IMMEDIATE", error)) return std::nullopt;
  const auto fail = [&](const std::string& why) {
    std::string ignored;
    Run("ROLLBACK", ignored);
    error = why;
    return std::nullopt;
  };
  std::optional<std::int64_t> activeId;
  std::string activeCode;
  {
    Statement active(db_,
                     "SELECT id, code_sha256 FROM logs WHERE callsign = ? AND state = 'active'");
    active.Bind(1, facts.callsign);
    const int step = active.Step();
    if (step == SQLITE_ROW) {
      activeId = active.Int(0);
      activeCode = active.Text(1);
    } else if (step != SQLITE_DONE) {
      return fail(active.Error());
    }
  }
  receipt.outcome = !activeId ? Outcome::New
                    : !earlierCode.empty() && SameSecret(Sha256Hex(earlierCode), activeCode)
                        ? Outcome::Replacing
                        : Outcome::KeptAside;
  receipt.log.state = receipt.outcome == Outcome::KeptAside ? LogState::Aside : LogState::Active;
  if (receipt.outcome == Outcome::Replacing) {
    Statement replace(db_, "UPDATE logs SET state = 'replaced' WHERE id = ?");
    replace.Bind(1, *activeId);
    if (replace.Step() != SQLITE_DONE) return fail(replace.Error());
  }
  Statement insert(db_,
                   "INSERT INTO logs(callsign, category, qso_lines, claimed_header,"
                   " claimed_recomputed, warnings, received_unix, sha256, code_sha256, state,"
                   " bytes) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
  insert.Bind(1, facts.callsign);
  insert.Bind(2, facts.category);
  insert.Bind(3, static_cast<std::int64_t>(facts.qsoLines));
  insert.Bind(4, facts.claimedHeader);
  insert.Bind(5, facts.claimedRecomputed);
  insert.Bind(6, Joined(facts.warnings));
  insert.Bind(7, receivedUnix);
  insert.Bind(8, receipt.log.sha256);
  insert.Bind(9, Sha256Hex(receipt.code));
  insert.Bind(10, std::string_view(StateName(receipt.log.state)));
  insert.BindBlob(11, bytes);
  if (insert.Step() != SQLITE_DONE) return fail(insert.Error());
  receipt.log.id = sqlite3_last_insert_rowid(db_);
  if (!Run("COMMIT", error)) return fail(error);
  return receipt;
}

std::vector<StoredLog> LogStore::Select(const char* where, std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, (std::string(kColumns) + where).c_str());
  if (id != 0) s.Bind(1, id);
  std::vector<StoredLog> out;
  int step;
  while ((step = s.Step()) == SQLITE_ROW) out.push_back(RowOf(s));
  if (step != SQLITE_DONE) error = s.Error();
  return out;
}

std::vector<StoredLog> LogStore::Active(std::string& error) {
  return Select("WHERE state = 'active' ORDER BY callsign", 0, error);
}

std::vector<StoredLog> LogStore::All(std::string& error) {
  return Select("ORDER BY id DESC", 0, error);
}

std::optional<StoredLog> LogStore::Get(std::int64_t id, std::string& error) {
  std::vector<StoredLog> found = Select("WHERE id = ?", id, error);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<std::string> LogStore::Bytes(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT bytes FROM logs WHERE id = ?");
  s.Bind(1, id);
  const int step = s.Step();
  if (step == SQLITE_ROW) return s.Blob(0);
  error = step == SQLITE_DONE ? "no log " + std::to_string(id) : s.Error();
  return std::nullopt;
}

bool LogStore::Accept(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Run("BEGIN IMMEDIATE", error)) return false;
  const auto fail = [&](const std::string& why) {
    std::string ignored;
    Run("ROLLBACK", ignored);
    error = why;
    return false;
  };
  Statement find(db_, "SELECT callsign FROM logs WHERE id = ? AND state = 'aside'");
  find.Bind(1, id);
  if (find.Step() != SQLITE_ROW) return fail("log " + std::to_string(id) + " is not kept aside");
  const std::string callsign = find.Text(0);
  Statement replace(db_,
                    "UPDATE logs SET state = 'replaced' WHERE callsign = ? AND state = 'active'");
  replace.Bind(1, callsign);
  if (replace.Step() != SQLITE_DONE) return fail(replace.Error());
  Statement accept(db_, "UPDATE logs SET state = 'active' WHERE id = ?");
  accept.Bind(1, id);
  if (accept.Step() != SQLITE_DONE) return fail(accept.Error());
  if (!Run("COMMIT", error)) return fail(error);
  return true;
}

bool LogStore::Reject(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "UPDATE logs SET state = 'rejected' WHERE id = ? AND state = 'aside'");
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) {
    error = s.Error();
    return false;
  }
  if (sqlite3_changes(db_) != 1) {
    error = "log " + std::to_string(id) + " is not kept aside";
    return false;
  }
  return true;
}

std::optional<std::string> LogStore::Setting(const std::string& name, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT value FROM settings WHERE name = ?");
  s.Bind(1, name);
  const int step = s.Step();
  if (step == SQLITE_ROW) return s.Blob(0);
  if (step != SQLITE_DONE) error = s.Error();
  return std::nullopt;
}

bool LogStore::SetSetting(const std::string& name, const std::string& value, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "INSERT INTO settings(name, value) VALUES(?, ?)"
              " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  s.Bind(1, name);
  s.BindBlob(2, value);
  if (s.Step() == SQLITE_DONE) return true;
  error = s.Error();
  return false;
}

}  // namespace kvaro::robot
