// The index in one SQLite file. WAL with synchronous=FULL: a commit syncs the log once, so an
// answered report survives an OS crash as well as a killed process, and the batches keep that to
// one sync per group of uploads. (NORMAL would skip that sync and could forget the last answered
// reports after a power loss; the start-up sweep would then remove their files.)
#include <sqlite3.h>

#include <mutex>

#include "service/ReportIndex.h"

namespace {

// Run on each connection at open, because synchronous is a per-connection setting while WAL stays
// on the file. IF NOT EXISTS and INSERT OR IGNORE make a rerun keep the tables and the usage
// total.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS reports ("
    " id TEXT PRIMARY KEY,"
    " received INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " signature TEXT NOT NULL,"
    " params_size INTEGER NOT NULL,"
    " file_1_size INTEGER NOT NULL,"
    " file_2_size INTEGER NOT NULL,"
    " file_1_sha256 TEXT NOT NULL,"
    " file_2_sha256 TEXT NOT NULL,"
    " UNIQUE (signature, file_1_sha256, file_2_sha256));"
    "CREATE TABLE IF NOT EXISTS store_usage (one INTEGER PRIMARY KEY CHECK (one = 1), bytes INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO store_usage VALUES (1, 0);";

constexpr const char* kColumns =
    "id, received, name, signature, params_size, file_1_size, file_2_size, file_1_sha256, file_2_sha256";

// Finalizes on destruction; finalizing a statement that never prepared is a no-op in SQLite.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
  bool Prepare(sqlite3* db, const std::string& sql) {
    return sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
  }
};

// A NULL column gives a null pointer and so an empty string; the byte count is read after the
// text, so it matches the text form.
std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column)) : std::string();
}

ReportRecord Row(sqlite3_stmt* s) {
  ReportRecord r;
  r.id = Text(s, 0);
  r.received = sqlite3_column_int64(s, 1);
  r.name = Text(s, 2);
  r.signature = Text(s, 3);
  r.paramsSize = sqlite3_column_int64(s, 4);
  r.file1Size = sqlite3_column_int64(s, 5);
  r.file2Size = sqlite3_column_int64(s, 6);
  r.file1Sha256 = Text(s, 7);
  r.file2Sha256 = Text(s, 8);
  return r;
}

// Runs the SQL and drops any error message.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Only the two files count towards the quota, not the params size.
std::uint64_t Bytes(const ReportRecord& r) { return static_cast<std::uint64_t>(r.file1Size + r.file2Size); }

class SqliteIndex : public ReportIndex {
 public:
  // sqlite3_close on a null handle does nothing, so this also holds after a failed Open.
  ~SqliteIndex() override {
    sqlite3_close(writer_);
    sqlite3_close(reader_);
  }

  // Opens the same file twice, as writer and reader, each with NOMUTEX and guarded instead by this
  // class's own mutexes. The busy timeout lets either wait up to 10 seconds for a lock held
  // elsewhere rather than failing at once. On a failed open the handle is normally still set and
  // carries the message; it is null only when memory ran out.
  bool Open(const std::string& path, std::string& why) {
    for (sqlite3** db : {&writer_, &reader_}) {
      if (sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        why = "cannot open the index " + path + ": " + (*db ? sqlite3_errmsg(*db) : "out of memory");
        return false;
      }
      sqlite3_busy_timeout(*db, 10000);
      char* error = nullptr;
      if (sqlite3_exec(*db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        why = "cannot set up the index " + path + ": " + (error ? error : "unknown error");
        sqlite3_free(error);
        return false;
      }
    }
    return true;
  }

  // BEGIN IMMEDIATE takes the write lock before the usage total is read, so no other writer on the
  // file can change it mid-batch. Results start Failed; any failure rolls back all inserts and
  // resets Added entries to Failed.
  void AddBatch(const std::vector<ReportRecord>& rows, std::uint64_t maxBytes,
                std::vector<AddResult>& results) override {
    std::lock_guard<std::mutex> lock(writeMutex_);
    results.assign(rows.size(), AddResult::Failed);
    if (!Exec(writer_, "BEGIN IMMEDIATE")) return;
    if (!AddInTransaction(rows, maxBytes, results) || !Exec(writer_, "COMMIT")) {
      Exec(writer_, "ROLLBACK");
      results.assign(rows.size(), AddResult::Failed);
    }
  }

  // Pages by the implicit rowid: afterId becomes its rowid and up to `limit` rows after it follow
  // in rowid order. An unknown afterId sets afterKnown false and returns true with nothing; a step
  // error partway makes the whole call fail.
  bool List(const std::string& afterId, std::size_t limit, std::vector<ReportRecord>& out, bool& afterKnown) override {
    std::lock_guard<std::mutex> lock(readMutex_);
    out.clear();
    afterKnown = true;
    std::int64_t after = 0;
    if (!afterId.empty()) {
      Statement s;
      if (!s.Prepare(reader_, "SELECT rowid FROM reports WHERE id = ?")) return false;
      // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns.
      sqlite3_bind_text(s.stmt, 1, afterId.data(), static_cast<int>(afterId.size()), SQLITE_TRANSIENT);
      int rc = sqlite3_step(s.stmt);
      if (rc == SQLITE_DONE) {
        afterKnown = false;
        return true;
      }
      if (rc != SQLITE_ROW) return false;
      after = sqlite3_column_int64(s.stmt, 0);
    }
    Statement s;
    if (!s.Prepare(reader_, std::string("SELECT ") + kColumns + " FROM reports WHERE rowid > ? ORDER BY rowid LIMIT ?"))
      return false;
    sqlite3_bind_int64(s.stmt, 1, after);
    sqlite3_bind_int64(s.stmt, 2, static_cast<sqlite3_int64>(limit));
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) out.push_back(Row(s.stmt));
    return rc == SQLITE_DONE;
  }

  Lookup Get(const std::string& id, ReportRecord& out) override {
    std::lock_guard<std::mutex> lock(readMutex_);
    Statement s;
    if (!s.Prepare(reader_, std::string("SELECT ") + kColumns + " FROM reports WHERE id = ?")) return Lookup::Failed;
    sqlite3_bind_text(s.stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
      out = Row(s.stmt);
      return Lookup::Found;
    }
    // No row is Missing; any other step result, such as a busy timeout, is Failed.
    return rc == SQLITE_DONE ? Lookup::Missing : Lookup::Failed;
  }

  bool Ids(std::vector<std::string>& out) override {
    std::lock_guard<std::mutex> lock(readMutex_);
    out.clear();
    Statement s;
    if (!s.Prepare(reader_, "SELECT id FROM reports")) return false;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) out.push_back(Text(s.stmt, 0));
    return rc == SQLITE_DONE;
  }

  // Recomputes the total from the rows in one immediate transaction under the write mutex, then
  // reads it back on the same connection; if any statement fails, the open transaction is rolled
  // back.
  bool Recount(std::uint64_t& bytes) override {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (!Exec(writer_,
              "BEGIN IMMEDIATE;"
              "UPDATE store_usage SET bytes = (SELECT COALESCE(SUM(file_1_size + file_2_size), 0) FROM reports);"
              "COMMIT")) {
      Exec(writer_, "ROLLBACK");
      return false;
    }
    Statement s;
    if (!s.Prepare(writer_, "SELECT bytes FROM store_usage") || sqlite3_step(s.stmt) != SQLITE_ROW) return false;
    bytes = static_cast<std::uint64_t>(sqlite3_column_int64(s.stmt, 0));
    return true;
  }

 private:
  bool AddInTransaction(const std::vector<ReportRecord>& rows, std::uint64_t maxBytes,
                        std::vector<AddResult>& results) {
    Statement usage, insert, update;
    // The usage statement stays stepped on its row while the inserts run on the same connection,
    // and is finalized on return.
    if (!usage.Prepare(writer_, "SELECT bytes FROM store_usage") || sqlite3_step(usage.stmt) != SQLITE_ROW) return false;
    std::uint64_t used = static_cast<std::uint64_t>(sqlite3_column_int64(usage.stmt, 0));
    if (!insert.Prepare(writer_, std::string("INSERT INTO reports (") + kColumns +
                                     ") VALUES (?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING"))
      return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ReportRecord& r = rows[i];
      // A row that would not fit is skipped, not the batch: with maxBytes 100 and 90 used, a
      // 20-byte row is Full and a later 5-byte row is Added. Full is decided before any insert, so
      // a resent upload that would not fit reports Full.
      if (maxBytes != 0 && used + Bytes(r) > maxBytes) {
        results[i] = AddResult::Full;
        continue;
      }
      // Reset rewinds the statement for the next row; each of the nine parameters is then bound
      // again.
      sqlite3_reset(insert.stmt);
      sqlite3_bind_text(insert.stmt, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert.stmt, 2, r.received);
      sqlite3_bind_text(insert.stmt, 3, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.stmt, 4, r.signature.data(), static_cast<int>(r.signature.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert.stmt, 5, r.paramsSize);
      sqlite3_bind_int64(insert.stmt, 6, r.file1Size);
      sqlite3_bind_int64(insert.stmt, 7, r.file2Size);
      sqlite3_bind_text(insert.stmt, 8, r.file1Sha256.data(), static_cast<int>(r.file1Sha256.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.stmt, 9, r.file2Sha256.data(), static_cast<int>(r.file2Sha256.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(insert.stmt) != SQLITE_DONE) return false;
      // sqlite3_changes counts the rows of this last insert: 1 when added, 0 when ON CONFLICT DO
      // NOTHING skipped a clash on the id or the unique triple.
      if (sqlite3_changes(writer_) == 1) {
        results[i] = AddResult::Added;
        used += Bytes(r);
      } else {
        results[i] = AddResult::Replay;
      }
    }
    // No WHERE is needed, as the CHECK keeps store_usage to one row.
    if (!update.Prepare(writer_, "UPDATE store_usage SET bytes = ?")) return false;
    sqlite3_bind_int64(update.stmt, 1, static_cast<sqlite3_int64>(used));
    return sqlite3_step(update.stmt) == SQLITE_DONE;
  }

  std::mutex writeMutex_, readMutex_;
  sqlite3* writer_ = nullptr;
  sqlite3* reader_ = nullptr;
};

}  // namespace

// Null with `why` set when opening or setup fails.
std::unique_ptr<ReportIndex> OpenSqliteIndex(const std::string& path, std::string& why) {
  auto index = std::make_unique<SqliteIndex>();
  if (!index->Open(path, why)) return nullptr;
  return index;
}
