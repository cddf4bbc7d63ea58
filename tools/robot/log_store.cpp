/*
 * Keeps the robot's logs, their history, worked calls, check reports, per-log review texts, QSO
 * rulings and settings in one SQLite file, which Open creates, switches to a write-ahead log and
 * upgrades step by step to kSchemaVersion. Every writing method takes mutex_, opens a transaction
 * with Begin, which refuses once the file at the path has been removed or replaced, and ends it
 * with Commit or Rollback. Next to the database, workedBy_ counts in memory how many active logs
 * worked each call; changes are queued in pendingWorked_ during a transaction and applied only by
 * Commit, so a rollback leaves the counts as they were. Submit uses those counts to mark a log of
 * an unknown callsign for review, and the reading methods build their logs through kColumns and
 * RowOf.
 */
#include "tools/robot/log_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "tools/program/file_safety.h"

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
    // 2: deleted logs, the client and the review mark of each log, its size
    // kept when its bytes go; the history of every log; the calls each log
    // worked.
    "CREATE TABLE logs_v2("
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
    " state TEXT NOT NULL CHECK(state IN ('active','replaced','aside','rejected','deleted')),"
    " address TEXT NOT NULL DEFAULT '',"
    " review TEXT NOT NULL DEFAULT '',"
    " size INTEGER NOT NULL,"
    " bytes BLOB NOT NULL);"
    "INSERT INTO logs_v2(id, callsign, category, qso_lines, claimed_header, claimed_recomputed,"
    " warnings, received_unix, sha256, code_sha256, state, size, bytes)"
    " SELECT id, callsign, category, qso_lines, claimed_header, claimed_recomputed, warnings,"
    " received_unix, sha256, code_sha256, state, length(bytes), bytes FROM logs;"
    "DROP TABLE logs;"
    "ALTER TABLE logs_v2 RENAME TO logs;"
    "CREATE UNIQUE INDEX logs_one_active ON logs(callsign) WHERE state = 'active';"
    "CREATE INDEX logs_by_callsign ON logs(callsign, state);"
    "CREATE INDEX logs_by_address ON logs(address, state);"
    "CREATE INDEX logs_by_state ON logs(state, size);"
    "CREATE TABLE history("
    " id INTEGER PRIMARY KEY,"
    " log_id INTEGER NOT NULL REFERENCES logs(id),"
    " at_unix INTEGER NOT NULL,"
    " who TEXT NOT NULL,"
    " action TEXT NOT NULL,"
    " reason TEXT NOT NULL);"
    "CREATE INDEX history_by_log ON history(log_id);"
    "INSERT INTO history(log_id, at_unix, who, action, reason)"
    " SELECT id, received_unix, 'upload', 'received', '' FROM logs;"
    // A row a log: its worked calls as one text, "\nCALL\nCALL\n", so that
    // storing them costs one row, not a row (and index entries) a call.
    "CREATE TABLE worked(log_id INTEGER PRIMARY KEY REFERENCES logs(id), calls TEXT NOT NULL);",
    // 3: every entrant's report of the last check and of the published one.
    "CREATE TABLE reports("
    " published INTEGER NOT NULL,"
    " callsign TEXT NOT NULL,"
    " log_id INTEGER NOT NULL,"
    " text TEXT NOT NULL,"
    " PRIMARY KEY(published, callsign));"
    // Each log's QSO lines as the last check judged them, for the review
    // page: a line of tab-separated fields a QSO line.
    "CREATE TABLE review(log_id INTEGER PRIMARY KEY, callsign TEXT NOT NULL, text TEXT NOT NULL);"
    // The committee's rulings on single QSOs, one per QSO.
    "CREATE TABLE rulings("
    " callsign TEXT NOT NULL,"
    " minute TEXT NOT NULL,"
    " band TEXT NOT NULL,"
    " call TEXT NOT NULL,"
    " status TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " who TEXT NOT NULL,"
    " at_unix INTEGER NOT NULL,"
    " PRIMARY KEY(callsign, minute, band, call));",
};

// The order must match LogState's values, since StateOf and StateName convert between index and
// enum by casting; the names are those the logs table's CHECK allows.
const char* const kStateNames[] = {"active", "replaced", "aside", "rejected", "deleted"};

// Scans all five names; a name not among them reads as Rejected.
LogState StateOf(std::string_view name) {
  for (int i = 0; i < 5; ++i)
    if (name == kStateNames[i]) return static_cast<LogState>(i);
  return LogState::Rejected;
}

// Puts a newline between lines and none after the last, e.g. {"a", "b"} gives "a\nb", which Split
// turns back into the two lines; an empty vector gives "".
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// A trailing newline adds no empty element but a leading one does: "\nK1A\nW2B\n" gives "", "K1A",
// "W2B", which is why the worked-call loops skip empty calls.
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
  // A statement that fails to prepare leaves stmt_ null; ok() then reports false and Step returns
  // SQLITE_ERROR, so callers meet the failure at their first Step.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may point into a temporary that
    // dies right after the call.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  // nullopt binds SQL NULL, which the claimed columns allow.
  void Bind(int i, const std::optional<long long>& v) {
    if (v)
      sqlite3_bind_int64(stmt_, i, *v);
    else
      sqlite3_bind_null(stmt_, i);
  }
  void BindBlob(int i, std::string_view v) {
    sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT);
  }
  // Bytes that outlive the statement's step: not copied.
  void BindBlobStatic(int i, std::string_view v) {
    // Submit binds the uploaded log this way; upload.bytes lives until after the insert has
    // stepped.
    sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_STATIC);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Ready to run again with new values.
  void Reset() {
    // Clearing the bindings too means a loop that reuses the statement never carries a value over
    // from the previous row.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
  // Tells an absent value from 0, which Int cannot.
  std::optional<long long> MaybeInt(int i) {
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(stmt_, i);
  }
  std::string Text(int i) {
    // The byte count is read after the text pointer, the order SQLite needs for the count to
    // describe that text; a NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }
  // Reads columns written with BindBlob (review and report texts, settings) back byte for byte;
  // NULL gives an empty string.
  std::string Blob(int i) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }
  // The connection's latest error, so it has to be read before another call on db_ changes it.
  std::string Error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Its column order is the one RowOf reads by index; the last column is the newest history entry
// not made by the upload, as "action by who" plus ": reason" when there is one, and NULL when no
// one but the upload acted. The trailing space lets Select append its clause.
constexpr const char* kColumns =
    "SELECT id, callsign, category, qso_lines, claimed_header, claimed_recomputed, warnings,"
    " received_unix, sha256, state, size, address, review,"
    " (SELECT action || ' by ' || who || CASE WHEN reason <> '' THEN ': ' || reason ELSE '' END"
    "  FROM history h WHERE h.log_id = logs.id AND h.who <> 'upload' ORDER BY h.id DESC LIMIT 1)"
    " FROM logs ";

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
  // The size column, not the blob: listing logs never loads their bytes.
  log.bytes = s.Int(10);
  log.address = s.Text(11);
  log.review = s.Text(12);
  // The subquery's NULL becomes an empty note.
  log.note = s.Text(13);
  return log;
}

}  // namespace

// Indexes kStateNames by the enum's value.
const char* StateName(LogState state) { return kStateNames[static_cast<int>(state)]; }

std::unique_ptr<LogStore> LogStore::Open(const std::string& dir, std::string& error) {
  const std::string file = dir + "/robot.db";
  // A new database is its owner's alone, whatever the folder's mode; SQLite
  // gives its journal files the same mode.
  const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // O_EXCL creates the file only when it is new, so an existing database keeps its mode and the
  // failed open is simply ignored; O_NOFOLLOW refuses a symbolic link at that name.
  if (made >= 0) ::close(made);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(
          file.c_str(), &db,
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
          nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 may hand back a connection even when it fails; it is closed here, and
    // closing a null one does nothing.
    error = file + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns db: every later return of nullptr destroys it, and the destructor
  // closes the connection.
  std::unique_ptr<LogStore> store(new LogStore(db, file));
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    error = file + ": cannot be found after it was opened";
    return nullptr;
  }
  // The file's identity at opening, against which Begin and Backup test whether the path still
  // names this file.
  store->device_ = st.st_dev;
  store->inode_ = st.st_ino;
  // Waits up to 10 seconds (the argument is in milliseconds) for a lock held by another
  // connection, such as a backup's reader, before a step reports busy.
  sqlite3_busy_timeout(db, 10'000);
  // The journal first: WAL, with every commit synced to the disk.
  {
    Statement wal(db, "PRAGMA journal_mode=WAL");
    if (wal.Step() != SQLITE_ROW || wal.Text(0) != "wal") {
      error = file + ": the database cannot use a write-ahead log";
      return nullptr;
    }
  }
  // BEGIN IMMEDIATE takes the write lock before user_version is read, so no other writer can
  // change the schema between the read and the upgrade.
  if (!store->Run("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", error) ||
      !store->Run("BEGIN IMMEDIATE", error)) {
    error = file + ": " + error;
    return nullptr;
  }
  std::int64_t have = -1;
  {
    // Finalized before the upgrade: a statement in progress locks the tables.
    Statement version(db, "PRAGMA user_version");
    if (version.Step() == SQLITE_ROW) have = version.Int(0);
  }
  if (have < 0 || have > kSchemaVersion) {
    store->Run("ROLLBACK", error);
    error = file + ": " +
            (have < 0 ? std::string("not a database")
                      : "made by a later version of kvaro-robot (schema " + std::to_string(have) +
                            ", this one knows " + std::to_string(kSchemaVersion) + ")");
    return nullptr;
  }
  // Runs the upgrades not yet applied, each from the version before it: a file at version 1 runs
  // entries 1 up to kSchemaVersion - 1, and a new file at version 0 runs them all.
  for (std::int64_t step = have; step < kSchemaVersion; ++step) {
    if (!store->Run(kUpgrades[static_cast<std::size_t>(step)], error)) {
      const std::string why = error;
      store->Run("ROLLBACK", error);
      error = file + ": the upgrade to schema " + std::to_string(step + 1) + " failed: " + why;
      return nullptr;
    }
  }
  // The version is set in the same transaction as the upgrades, so a failed upgrade leaves neither
  // tables nor version changed.
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!store->Run(setVersion.c_str(), error) || !store->Run("COMMIT", error)) {
    std::string ignored;
    store->Run("ROLLBACK", ignored);
    error = file + ": " + error;
    return nullptr;
  }
  {
    // Rebuilds workedBy_ from the worked calls of every active log, each log counting once;
    // pendingWorked_ serves as scratch and is emptied afterwards. Every sign here is +1, so no
    // count ends at zero and none needs erasing.
    Statement active(db,
                     "SELECT w.calls FROM worked w JOIN logs l ON l.id = w.log_id"
                     " WHERE l.state = 'active'");
    int step;
    while ((step = active.Step()) == SQLITE_ROW)
      store->pendingWorked_.emplace_back(active.Text(0), 1);
    if (step != SQLITE_DONE) {
      error = file + ": " + active.Error();
      return nullptr;
    }
    for (const auto& [calls, sign] : store->pendingWorked_)
      for (const std::string& call : Split(calls))
        if (!call.empty()) store->workedBy_[call] += sign;
    store->pendingWorked_.clear();
  }
  return store;
}

LogStore::LogStore(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
LogStore::~LogStore() { sqlite3_close(db_); }

// Runs one or more statements; the message sqlite3_exec allocated is preferred, otherwise the
// connection's own.
bool LogStore::Run(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

// A missing log reads as not active.
bool LogStore::IsActive(std::int64_t id) {
  Statement s(db_, "SELECT state FROM logs WHERE id = ?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW && s.Text(0) == "active";
}

// Queues the log's calls with +1 or -1 for Commit to apply; a log without a worked row queues
// nothing, and nothing changes in memory until the transaction commits.
void LogStore::CountWorked(std::int64_t id, int sign) {
  Statement s(db_, "SELECT calls FROM worked WHERE log_id = ?");
  s.Bind(1, id);
  if (s.Step() == SQLITE_ROW) pendingWorked_.emplace_back(s.Text(0), sign);
}

bool LogStore::Commit(std::string& error) {
  // A failed COMMIT rolls back and keeps COMMIT's message as the error.
  if (!Run("COMMIT", error)) return Rollback(error, error);
  // Counts change only after the commit, so workedBy_ never shows calls of a change that was
  // rolled back; a count reaching 0 is erased, so any call present in the map was worked by at
  // least one active log.
  for (const auto& [calls, sign] : pendingWorked_) {
    for (const std::string& call : Split(calls)) {
      if (call.empty()) continue;
      const int n = workedBy_[call] += sign;
      if (n <= 0) workedBy_.erase(call);
    }
  }
  pendingWorked_.clear();
  return true;
}

// Drops any queue left over, then refuses to write if the path is gone or names another file than
// the one opened, as the connection would go on writing to a file no longer at that path; lost_
// stays set, so every later write is refused without checking again.
bool LogStore::Begin(std::string& error) {
  pendingWorked_.clear();
  struct stat st {};
  if (lost_ || ::stat(file_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
    lost_ = true;
    error = file_ +
            " was removed or replaced while the robot ran: nothing is written until kvaro-robot "
            "is started again (put the file or its latest backup back first)";
    return false;
  }
  return Run("BEGIN IMMEDIATE", error);
}

// Always returns false so callers can return its result; error is set after the ROLLBACK, whose
// own failure is ignored, and why may be error itself.
bool LogStore::Rollback(std::string& error, const std::string& why) {
  pendingWorked_.clear();
  std::string ignored;
  Run("ROLLBACK", ignored);
  error = why;
  return false;
}

bool LogStore::Lost() {
  // lost_ is written under this mutex by Begin, through its callers, and by Backup.
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

// Must run inside the caller's transaction; the time comes from SQLite's clock in Unix seconds,
// not from the caller.
bool LogStore::Record(std::int64_t id, const std::string& who, const char* action,
                      const std::string& reason, std::string& error) {
  Statement s(db_,
              "INSERT INTO history(log_id, at_unix, who, action, reason) VALUES(?,"
              " CAST(strftime('%s','now') AS INTEGER), ?, ?, ?)");
  s.Bind(1, id);
  s.Bind(2, std::string_view(who));
  s.Bind(3, std::string_view(action));
  s.Bind(4, std::string_view(reason));
  if (s.Step() == SQLITE_DONE) return true;
  error = s.Error();
  return false;
}

namespace {

// A count or sum of one query with its text bound.
std::optional<std::int64_t> Number(sqlite3* db, const char* sql, std::string_view text,
                                   std::string& error) {
  Statement s(db, sql);
  // An empty text binds nothing, for the sums that have no parameter.
  if (!text.empty()) s.Bind(1, text);
  if (s.Step() == SQLITE_ROW) return s.Int(0);
  error = s.Error();
  return std::nullopt;
}

}  // namespace

// Returns nullopt when the upload is refused, with refused saying why and error untouched, or when
// the store fails, with error set.
std::optional<Receipt> LogStore::Submit(const Upload& upload, const StoreLimits& limits,
                                        Refused& refused, std::string& error) {
  refused = Refused::No;
  const LogFacts& facts = upload.facts;
  Receipt receipt;
  // The receipt carries the plain code for the entrant, while only its SHA-256 is stored; a later
  // upload proves it owns the active log by sending the code back.
  receipt.code = RandomHex(kReceiptCodeBytes);
  receipt.log.facts = facts;
  receipt.log.receivedUnix = upload.receivedUnix;
  receipt.log.sha256 = Sha256Hex(upload.bytes);
  receipt.log.bytes = static_cast<std::int64_t>(upload.bytes.size());
  receipt.log.address = upload.address;

  // The hashes above are taken before the lock, so hashing a large log does not hold up the store.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return std::nullopt;
  const auto fail = [&](const std::string& why) {
    Rollback(error, why);
    return std::nullopt;
  };
  // A refusal rolls back but leaves error alone: the caller tells it from a failure by refused.
  const auto over = [&](Refused kind) {
    refused = kind;
    std::string ignored;
    Run("ROLLBACK", ignored);
    return std::nullopt;
  };
  // The limits, in the transaction that would break them.
  if (limits.versionsPerCallsign > 0) {
    const auto n =
        Number(db_, "SELECT count(*) FROM logs WHERE callsign = ? AND state <> 'deleted'",
               facts.callsign, error);
    if (!n) return fail(error);
    if (*n >= limits.versionsPerCallsign) return over(Refused::CallsignVersions);
  }
  // An upload without an address skips the address limit.
  if (limits.versionsPerAddress > 0 && !upload.address.empty()) {
    const auto n = Number(db_, "SELECT count(*) FROM logs WHERE address = ? AND state <> 'deleted'",
                          upload.address, error);
    if (!n) return fail(error);
    if (*n >= limits.versionsPerAddress) return over(Refused::AddressVersions);
  }
  if (limits.storedBytes > 0) {
    const auto n =
        Number(db_, "SELECT coalesce(sum(size), 0) FROM logs WHERE state <> 'deleted'", "", error);
    if (!n) return fail(error);
    // E.g. with a limit of 1000 and 900 stored, an upload of 100 fits exactly and one of 150 is
    // refused.
    if (*n + receipt.log.bytes > limits.storedBytes) return over(Refused::Storage);
  }
  // workedBy_ holds only committed active logs, so the mark is set when none of them lists this
  // callsign among its worked calls.
  if (upload.unknownCall && workedBy_.find(facts.callsign) == workedBy_.end()) {
    receipt.log.review =
        "the callsign is in neither the country file nor the list of known calls, and no log "
        "received has worked it";
  }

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
  // No active log makes it New; an earlier code whose hash matches the active log's makes it
  // Replacing; a missing or wrong code keeps the new log aside while the active one stays.
  receipt.outcome =
      !activeId ? Outcome::New
      : !upload.earlierCode.empty() && SameSecret(Sha256Hex(upload.earlierCode), activeCode)
          ? Outcome::Replacing
          : Outcome::KeptAside;
  receipt.log.state = receipt.outcome == Outcome::KeptAside ? LogState::Aside : LogState::Active;
  // Demoting the old log before the insert keeps logs_one_active, which allows one active log a
  // callsign, satisfied.
  if (receipt.outcome == Outcome::Replacing) {
    Statement replace(db_, "UPDATE logs SET state = 'replaced' WHERE id = ?");
    replace.Bind(1, *activeId);
    if (replace.Step() != SQLITE_DONE) return fail(replace.Error());
    CountWorked(*activeId, -1);
  }
  Statement insert(db_,
                   "INSERT INTO logs(callsign, category, qso_lines, claimed_header,"
                   " claimed_recomputed, warnings, received_unix, sha256, code_sha256, state,"
                   " address, review, size, bytes) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  insert.Bind(1, facts.callsign);
  insert.Bind(2, facts.category);
  insert.Bind(3, static_cast<std::int64_t>(facts.qsoLines));
  insert.Bind(4, facts.claimedHeader);
  insert.Bind(5, facts.claimedRecomputed);
  insert.Bind(6, Joined(facts.warnings));
  insert.Bind(7, upload.receivedUnix);
  insert.Bind(8, receipt.log.sha256);
  insert.Bind(9, Sha256Hex(receipt.code));
  insert.Bind(10, std::string_view(StateName(receipt.log.state)));
  insert.Bind(11, std::string_view(upload.address));
  insert.Bind(12, std::string_view(receipt.log.review));
  insert.Bind(13, receipt.log.bytes);
  insert.BindBlobStatic(14, upload.bytes);
  if (insert.Step() != SQLITE_DONE) return fail(insert.Error());
  // The id SQLite gave this insert; the mutex keeps other inserts on this connection from coming
  // between.
  receipt.log.id = sqlite3_last_insert_rowid(db_);
  if (!facts.workedCalls.empty()) {
    // E.g. a log of K1A that worked K1A and W2B stores "\nW2B\n": the log's own callsign is left
    // out, and the row is written even when only "\n" remains.
    std::string calls = "\n";
    for (const std::string& call : facts.workedCalls)
      if (call != facts.callsign) calls += call + "\n";
    Statement worked(db_, "INSERT INTO worked(log_id, calls) VALUES(?, ?)");
    worked.Bind(1, receipt.log.id);
    worked.Bind(2, std::string_view(calls));
    if (worked.Step() != SQLITE_DONE) return fail(worked.Error());
    // An aside log's calls are stored but counted only when Accept makes it active.
    if (receipt.log.state == LogState::Active) pendingWorked_.emplace_back(std::move(calls), 1);
  }
  // The outcome in words becomes the reason of the "received" entry.
  const std::string how = receipt.outcome == Outcome::New ? "new"
                          : receipt.outcome == Outcome::Replacing
                              ? "replacing log " + std::to_string(*activeId)
                              : "kept aside: the callsign has an active log";
  if (!Record(receipt.log.id, "upload", "received", how, error)) return fail(error);
  if (!receipt.log.review.empty() &&
      !Record(receipt.log.id, "upload", "marked for review", receipt.log.review, error))
    return fail(error);
  // The replaced log gets an entry naming the id of the log that replaced it.
  if (activeId && receipt.outcome == Outcome::Replacing &&
      !Record(*activeId, "upload", "replaced", "by log " + std::to_string(receipt.log.id), error))
    return fail(error);
  if (!Commit(error)) return std::nullopt;
  return receipt;
}

// Builds the query from kColumns and the caller's clause; an id of 0 binds nothing, so a clause
// with ? compares with NULL and matches no row. Rows read before a failed step are returned with
// error set.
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
  // Newest first.
  return Select("ORDER BY id DESC", 0, error);
}

std::optional<StoredLog> LogStore::Get(std::int64_t id, std::string& error) {
  std::vector<StoredLog> found = Select("WHERE id = ?", id, error);
  if (found.empty()) return std::nullopt;
  // id is the primary key, so there is at most one row.
  return found.front();
}

std::optional<std::string> LogStore::Bytes(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT bytes, state FROM logs WHERE id = ?");
  s.Bind(1, id);
  const int step = s.Step();
  // A deleted log's blob is emptied, so its bytes are refused although its row remains; the three
  // errors tell a deleted log, a missing one and a failing query apart.
  if (step == SQLITE_ROW && s.Text(1) != "deleted") return s.Blob(0);
  error = step == SQLITE_ROW    ? "log " + std::to_string(id) + " is deleted"
          : step == SQLITE_DONE ? "no log " + std::to_string(id)
                                : s.Error();
  return std::nullopt;
}

// On an active log with a review mark, accepting only lifts the mark, recorded as "kept"; an
// active log without a mark is an error. A log in any other state but deleted becomes the active
// log of its callsign, replacing the current one.
bool LogStore::Accept(std::int64_t id, const std::string& who, const std::string& reason,
                      std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  Statement find(db_, "SELECT callsign, state, review FROM logs WHERE id = ?");
  find.Bind(1, id);
  if (find.Step() != SQLITE_ROW) return Rollback(error, "there is no log " + std::to_string(id));
  const std::string callsign = find.Text(0);
  const LogState state = StateOf(find.Text(1));
  const bool review = !find.Text(2).empty();
  if (state == LogState::Deleted)
    return Rollback(error, "log " + std::to_string(id) + " is deleted");
  if (state == LogState::Active) {
    if (!review) return Rollback(error, "log " + std::to_string(id) + " is active already");
    Statement keep(db_, "UPDATE logs SET review = '' WHERE id = ?");
    keep.Bind(1, id);
    if (keep.Step() != SQLITE_DONE) return Rollback(error, keep.Error());
    if (!Record(id, who, "kept", reason, error)) return Rollback(error, error);
    return Commit(error);
  }
  Statement previous(db_, "SELECT id FROM logs WHERE callsign = ? AND state = 'active'");
  previous.Bind(1, callsign);
  const std::optional<std::int64_t> replaced =
      previous.Step() == SQLITE_ROW ? std::optional<std::int64_t>(previous.Int(0)) : std::nullopt;
  // The current active log is demoted before this one is promoted: logs_one_active allows one
  // active log a callsign, and the other order would fail the update.
  if (replaced) {
    Statement replace(db_, "UPDATE logs SET state = 'replaced' WHERE id = ?");
    replace.Bind(1, *replaced);
    if (replace.Step() != SQLITE_DONE) return Rollback(error, replace.Error());
    if (!Record(*replaced, who, "replaced", "by log " + std::to_string(id), error))
      return Rollback(error, error);
    CountWorked(*replaced, -1);
  }
  // Queued before the update; like the -1 above, it takes effect only if Commit succeeds.
  CountWorked(id, 1);
  Statement accept(db_, "UPDATE logs SET state = 'active', review = '' WHERE id = ?");
  accept.Bind(1, id);
  if (accept.Step() != SQLITE_DONE) return Rollback(error, accept.Error());
  if (!Record(id, who, "accepted", reason, error)) return Rollback(error, error);
  return Commit(error);
}

bool LogStore::Reject(std::int64_t id, const std::string& who, const std::string& reason,
                      std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  // Asked before the update, while the state still says whether the log's calls are counted.
  if (IsActive(id)) CountWorked(id, -1);
  Statement s(db_,
              "UPDATE logs SET state = 'rejected', review = ''"
              " WHERE id = ? AND state NOT IN ('rejected', 'deleted')");
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  // No changed row covers both a missing id and a log already rejected or deleted.
  if (sqlite3_changes(db_) != 1)
    return Rollback(error, "log " + std::to_string(id) + " is no log that can be rejected");
  if (!Record(id, who, "rejected", reason, error)) return Rollback(error, error);
  return Commit(error);
}

bool LogStore::Delete(std::int64_t id, const std::string& who, const std::string& reason,
                      std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  if (IsActive(id)) CountWorked(id, -1);
  Statement s(db_,
              "UPDATE logs SET state = 'deleted', review = '', bytes = x''"
              " WHERE id = ? AND state <> 'deleted'");
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  if (sqlite3_changes(db_) != 1)
    return Rollback(error, "log " + std::to_string(id) + " is no log that can be deleted");
  // The worked row goes with the bytes; the log's history stays.
  Statement worked(db_, "DELETE FROM worked WHERE log_id = ?");
  worked.Bind(1, id);
  if (worked.Step() != SQLITE_DONE) return Rollback(error, worked.Error());
  if (!Record(id, who, "deleted", reason, error)) return Rollback(error, error);
  return Commit(error);
}

std::vector<LogEvent> LogStore::History(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Oldest first, in the order the entries were written.
  Statement s(db_, "SELECT at_unix, who, action, reason FROM history WHERE log_id = ? ORDER BY id");
  s.Bind(1, id);
  std::vector<LogEvent> out;
  int step;
  while ((step = s.Step()) == SQLITE_ROW)
    out.push_back({s.Int(0), s.Text(1), s.Text(2), s.Text(3)});
  if (step != SQLITE_DONE) error = s.Error();
  return out;
}

std::optional<std::int64_t> LogStore::StoredBytes(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The same sum that Submit checks against the storage limit.
  return Number(db_, "SELECT coalesce(sum(size), 0) FROM logs WHERE state <> 'deleted'", "", error);
}

bool LogStore::Backup(const std::string& path, std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st {};
    // Only this check holds the mutex; the copy itself runs without it, so uploads go on while a
    // backup is written.
    if (lost_ || ::stat(file_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
      lost_ = true;
      error = file_ + " was removed or replaced while the robot ran: it is not backed up";
      return false;
    }
  }
  const std::string partial = path + ".partial";
  ::unlink(partial.c_str());  // of a backup cut short
  const int made =
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0) {
    error = partial + ": " + program::SystemReason(errno);
    return false;
  }
  ::close(made);
  // A connection of its own reads the database as of one moment, while the
  // robot goes on storing logs through its own.
  sqlite3 *from = nullptr, *to = nullptr;
  int rc =
      sqlite3_open_v2(file_.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  // Each step runs only if the one before returned SQLITE_OK.
  if (rc == SQLITE_OK)
    rc = sqlite3_open_v2(partial.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                         nullptr);
  if (rc == SQLITE_OK) {
    // The reader waits for locks as long as the store's own connection does.
    sqlite3_busy_timeout(from, 10'000);
    sqlite3_exec(to, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) {
      rc = sqlite3_errcode(to);
    } else {
      // Copies 4096 pages a step; any code other than SQLITE_OK, whether SQLITE_DONE or an error,
      // ends the loop.
      while ((rc = sqlite3_backup_step(backup, 4096)) == SQLITE_OK) {
      }
      sqlite3_backup_finish(backup);
      // After finish, the destination's error code turns SQLITE_DONE into SQLITE_OK or reports
      // what finish hit.
      if (rc == SQLITE_DONE) rc = sqlite3_errcode(to);
    }
  }
  if (rc != SQLITE_OK) error = std::string("the backup failed: ") + sqlite3_errstr(rc);
  sqlite3_close(from);
  // A failed close of the copy counts as a failure only if nothing failed before it.
  if (sqlite3_close(to) != SQLITE_OK && rc == SQLITE_OK) {
    rc = SQLITE_IOERR;
    error = "the backup cannot be closed";
  }
  // path is touched only by MoveIntoPlace, after a complete copy; on any failure the partial file
  // is removed.
  if (rc != SQLITE_OK || !program::MoveIntoPlace(partial, path, error)) {
    ::unlink(partial.c_str());
    return false;
  }
  return true;
}

// Replaces the last check's unpublished reports and every review row in one transaction, so the
// review page and the reports always come from the same check; published reports stay.
bool LogStore::SetCheckReports(const std::vector<EntrantReport>& reports,
                               const std::vector<LogReview>& reviews, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  if (!Run("DELETE FROM reports WHERE published = 0; DELETE FROM review;", error))
    return Rollback(error, error);
  Statement review(db_, "INSERT INTO review(log_id, callsign, text) VALUES(?, ?, ?)");
  for (const LogReview& r : reviews) {
    review.Reset();
    review.Bind(1, r.logId);
    review.Bind(2, r.callsign);
    // Bound as a blob and read back with Blob by Review.
    review.BindBlob(3, r.text);
    if (review.Step() != SQLITE_DONE) return Rollback(error, review.Error());
  }
  Statement insert(db_,
                   "INSERT INTO reports(published, callsign, log_id, text) VALUES(0, ?, ?, ?)");
  for (const EntrantReport& r : reports) {
    insert.Reset();
    insert.Bind(1, r.callsign);
    insert.Bind(2, r.logId);
    insert.BindBlob(3, r.text);
    if (insert.Step() != SQLITE_DONE) return Rollback(error, insert.Error());
  }
  return Commit(error);
}

// The three settings and the copy of the reports share one transaction, so results page,
// standings, time and reports change together or not at all.
bool LogStore::Publish(const std::string& resultsPage, const std::string& standings,
                       std::int64_t atUnix, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  for (const auto& [name, value] :
       {std::pair<const char*, std::string>{"published_results", resultsPage},
        {"published_standings", standings},
        {"published_unix", std::to_string(atUnix)}}) {
    Statement s(db_,
                "INSERT INTO settings(name, value) VALUES(?, ?)"
                " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.Bind(1, std::string_view(name));
    s.BindBlob(2, value);
    if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  }
  // The previous published reports are dropped and the last check's copied with published = 1; the
  // unpublished rows stay until the next check replaces them.
  if (!Run("DELETE FROM reports WHERE published = 1;"
           "INSERT INTO reports(published, callsign, log_id, text)"
           " SELECT 1, callsign, log_id, text FROM reports WHERE published = 0;",
           error))
    return Rollback(error, error);
  return Commit(error);
}

// Looks the code up by its SHA-256, the form stored; only published reports match, so before the
// first Publish every code finds nothing.
std::optional<EntrantReport> LogStore::PublishedReport(std::string_view code, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The code of any version of the callsign that was its entrant's own: the
  // active log, or one it replaced with that log's code. A log kept aside
  // (sent without the code), rejected or deleted opens nothing.
  Statement s(db_,
              "SELECT r.callsign, r.log_id, r.text FROM logs l"
              " JOIN reports r ON r.published = 1 AND r.callsign = l.callsign"
              " WHERE l.code_sha256 = ? AND l.state IN ('active', 'replaced')");
  s.Bind(1, Sha256Hex(code));
  const int step = s.Step();
  // The join is on callsign, so the report found is the callsign's published one, whichever of its
  // versions' codes opened it.
  if (step == SQLITE_ROW) return EntrantReport{s.Text(0), s.Int(1), s.Blob(2)};
  if (step != SQLITE_DONE) error = s.Error();
  return std::nullopt;
}

std::optional<LogReview> LogStore::Review(std::int64_t id, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT callsign, text FROM review WHERE log_id = ?");
  s.Bind(1, id);
  const int step = s.Step();
  // The row written by the last SetCheckReports; nullopt with error empty means that check did not
  // take this log.
  if (step == SQLITE_ROW) return LogReview{id, s.Text(0), s.Blob(1)};
  if (step != SQLITE_DONE) error = s.Error();
  return std::nullopt;
}

bool LogStore::Rule(const QsoRuling& ruling, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  // An empty status deletes the QSO's ruling, and deleting one that is not there is no error;
  // otherwise the ruling is inserted or overwrites the one with the same callsign, minute, band
  // and call.
  if (ruling.status.empty()) {
    Statement s(db_,
                "DELETE FROM rulings WHERE callsign = ? AND minute = ? AND band = ? AND call = ?");
    s.Bind(1, ruling.callsign);
    s.Bind(2, ruling.minute);
    s.Bind(3, ruling.band);
    s.Bind(4, ruling.call);
    if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  } else {
    Statement s(db_,
                "INSERT INTO rulings(callsign, minute, band, call, status, reason, who, at_unix)"
                " VALUES(?, ?, ?, ?, ?, ?, ?, ?)"
                " ON CONFLICT(callsign, minute, band, call) DO UPDATE SET status = excluded.status,"
                " reason = excluded.reason, who = excluded.who, at_unix = excluded.at_unix");
    s.Bind(1, ruling.callsign);
    s.Bind(2, ruling.minute);
    s.Bind(3, ruling.band);
    s.Bind(4, ruling.call);
    s.Bind(5, ruling.status);
    s.Bind(6, ruling.reason);
    s.Bind(7, ruling.who);
    s.Bind(8, ruling.atUnix);
    if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  }
  return Commit(error);
}

std::vector<QsoRuling> LogStore::Rulings(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<QsoRuling> out;
  // Every ruling of every callsign, sorted by its key; ReviewLog keeps those of its log's
  // callsign.
  Statement s(db_,
              "SELECT callsign, minute, band, call, status, reason, who, at_unix FROM rulings"
              " ORDER BY callsign, minute, band, call");
  int step;
  while ((step = s.Step()) == SQLITE_ROW)
    out.push_back(
        {s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6), s.Int(7)});
  if (step != SQLITE_DONE) error = s.Error();
  return out;
}

std::optional<std::string> LogStore::Setting(const std::string& name, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT value FROM settings WHERE name = ?");
  s.Bind(1, name);
  const int step = s.Step();
  // Values are written with BindBlob, so they are read back as blobs.
  if (step == SQLITE_ROW) return s.Blob(0);
  if (step != SQLITE_DONE) error = s.Error();
  return std::nullopt;
}

bool LogStore::SetSetting(const std::string& name, const std::string& value, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Begin(error)) return false;
  // Inserts the setting or overwrites the value of the one with that name.
  Statement s(db_,
              "INSERT INTO settings(name, value) VALUES(?, ?)"
              " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  s.Bind(1, name);
  s.BindBlob(2, value);
  if (s.Step() != SQLITE_DONE) return Rollback(error, s.Error());
  return Commit(error);
}

}  // namespace kvaro::robot
