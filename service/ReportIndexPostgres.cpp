// The index in PostgreSQL, shared by every service instance in front of one reports folder.
// The stored total lives in a one-row table locked by each batch, so the quota holds across
// instances, and a replay is refused by the unique key whichever instance saw the original.
// Names are kept as bytes: a client may send any.
#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>

#include "service/ReportIndex.h"

namespace {

// Run at every start; IF NOT EXISTS and ON CONFLICT DO NOTHING make a rerun keep the existing
// tables and the usage total. seq gives rows an insertion order for List, and the unique triple is
// what turns a resent upload into a Replay.
constexpr const char* kSchema =
    "SET client_min_messages = warning;"
    "SELECT pg_advisory_lock(7415001);"
    "CREATE TABLE IF NOT EXISTS reports ("
    " seq BIGSERIAL NOT NULL,"
    " id TEXT PRIMARY KEY,"
    " received BIGINT NOT NULL,"
    " name BYTEA NOT NULL,"
    " signature TEXT NOT NULL,"
    " params_size BIGINT NOT NULL,"
    " file_1_size BIGINT NOT NULL,"
    " file_2_size BIGINT NOT NULL,"
    " file_1_sha256 TEXT NOT NULL,"
    " file_2_sha256 TEXT NOT NULL,"
    " UNIQUE (signature, file_1_sha256, file_2_sha256));"
    "CREATE INDEX IF NOT EXISTS reports_seq ON reports (seq);"
    "CREATE TABLE IF NOT EXISTS store_usage (one INTEGER PRIMARY KEY CHECK (one = 1), bytes BIGINT NOT NULL);"
    "INSERT INTO store_usage VALUES (1, 0) ON CONFLICT DO NOTHING;"
    "SELECT pg_advisory_unlock(7415001);";

// Its order fixes the columns Row reads by position and the $1..$9 order the insert binds.
constexpr const char* kColumns =
    "id, received, name, signature, params_size, file_1_size, file_2_size, file_1_sha256, file_2_sha256";

// Owns one PGresult and clears it exactly once, which is why copying is deleted.
struct Result {
  PGresult* res = nullptr;
  explicit Result(PGresult* r) : res(r) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { PQclear(res); }
  bool Ok() const {
    ExecStatusType s = PQresultStatus(res);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(res); }
  // Uses PQgetlength so a value is copied whole rather than cut at a NUL byte.
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(res, row, column), static_cast<std::size_t>(PQgetlength(res, row, column)));
  }
  // Parses the text form of an integer; every query here asks for text results.
  std::int64_t Int(int row, int column) const { return std::strtoll(PQgetvalue(res, row, column), nullptr, 10); }
};

// One connection, reopened when the server went away between calls.
class Connection {
 public:
  ~Connection() { PQfinish(conn_); }
  // Keeps the URI and connects at once; on failure `why` carries libpq's message and the caller
  // gives up the whole index.
  bool Open(const std::string& uri, std::string& why) {
    uri_ = uri;
    conn_ = PQconnectdb(uri.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      why = std::string("cannot connect to the index: ") + PQerrorMessage(conn_);
      return false;
    }
    return true;
  }
  // Resets a broken connection before handing it out, so a call after a server restart reconnects;
  // a reset that fails shows up as a failed query.
  PGconn* Get() {
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    return conn_;
  }
  // Held for every use of this connection, since one libpq connection runs one query at a time.
  std::mutex mutex;

 private:
  std::string uri_;
  PGconn* conn_ = nullptr;
};

Result Exec(PGconn* conn, const char* sql) { return Result(PQexec(conn, sql)); }

// Strings go with explicit lengths; `formats` gives per-parameter formats in order (0 text, 1
// binary) and parameters past its end stay text. Callers pass at most nine values, within the 16
// slots.
Result Params(PGconn* conn, const char* sql, std::initializer_list<const std::string*> values,
              std::initializer_list<int> formats = {}) {
  const char* v[16];
  int lengths[16];
  int f[16] = {};
  int n = 0;
  for (const std::string* s : values) {
    v[n] = s->data();
    lengths[n] = static_cast<int>(s->size());
    ++n;
  }
  int i = 0;
  for (int format : formats) f[i++] = format;
  return Result(PQexecParams(conn, sql, n, nullptr, v, lengths, f, 0));
}

// Decodes BYTEA's escaped text form back to the raw bytes; if decoding fails the name reads as
// empty.
std::string Unescape(const Result& r, int row, int column) {
  std::size_t n = 0;
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r.res, row, column)), &n);
  if (!bytes) return {};
  std::string out(reinterpret_cast<const char*>(bytes), n);
  PQfreemem(bytes);
  return out;
}

ReportRecord Row(const Result& r, int row) {
  ReportRecord rec;
  rec.id = r.Text(row, 0);
  rec.received = r.Int(row, 1);
  rec.name = Unescape(r, row, 2);
  rec.signature = r.Text(row, 3);
  rec.paramsSize = r.Int(row, 4);
  rec.file1Size = r.Int(row, 5);
  rec.file2Size = r.Int(row, 6);
  rec.file1Sha256 = r.Text(row, 7);
  rec.file2Sha256 = r.Text(row, 8);
  return rec;
}

// Only the two files count towards the quota, not the params size.
std::uint64_t Bytes(const ReportRecord& r) { return static_cast<std::uint64_t>(r.file1Size + r.file2Size); }

class PostgresIndex : public ReportIndex {
 public:
  // Two connections, so lookups and listing need not wait behind a batch on the writer; both must
  // connect.
  bool Open(const std::string& uri, std::string& why) {
    if (!writer_.Open(uri, why) || !reader_.Open(uri, why)) return false;
    // Serialised across instances so two starting at once do not race on creating the tables.
    Result r = Exec(writer_.Get(), kSchema);
    if (!r.Ok()) {
      why = std::string("cannot set up the index: ") + PQerrorMessage(writer_.Get());
      return false;
    }
    return true;
  }

  // Results start as Failed, which already covers a failed BEGIN. Any later failure rolls back
  // every insert, so Added entries are reset too; a COMMIT that failed after the server applied it
  // is why callers must ask Get.
  void AddBatch(const std::vector<ReportRecord>& rows, std::uint64_t maxBytes,
                std::vector<AddResult>& results) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    PGconn* conn = writer_.Get();
    results.assign(rows.size(), AddResult::Failed);
    if (!Exec(conn, "BEGIN").Ok()) return;
    if (!AddInTransaction(conn, rows, maxBytes, results) || !Exec(conn, "COMMIT").Ok()) {
      Exec(conn, "ROLLBACK");
      results.assign(rows.size(), AddResult::Failed);
    }
  }

  // Pages by seq: afterId becomes its seq and the next `limit` rows follow in insertion order,
  // e.g. afterId at seq 41 with limit 50 gives seq 42 onwards, at most 50. An unknown afterId sets
  // afterKnown false and returns true with nothing.
  bool List(const std::string& afterId, std::size_t limit, std::vector<ReportRecord>& out, bool& afterKnown) override {
    std::lock_guard<std::mutex> lock(reader_.mutex);
    PGconn* conn = reader_.Get();
    out.clear();
    afterKnown = true;
    std::string after = "0";
    if (!afterId.empty()) {
      Result r = Params(conn, "SELECT seq FROM reports WHERE id = $1", {&afterId});
      if (!r.Ok()) return false;
      if (r.Rows() == 0) {
        afterKnown = false;
        return true;
      }
      after = r.Text(0, 0);
    }
    std::string count = std::to_string(limit);
    Result r = Params(conn,
                      (std::string("SELECT ") + kColumns + " FROM reports WHERE seq > $1 ORDER BY seq LIMIT $2").c_str(),
                      {&after, &count});
    if (!r.Ok()) return false;
    for (int i = 0; i < r.Rows(); ++i) out.push_back(Row(r, i));
    return true;
  }

  Lookup Get(const std::string& id, ReportRecord& out) override {
    std::lock_guard<std::mutex> lock(reader_.mutex);
    Result r = Params(reader_.Get(), (std::string("SELECT ") + kColumns + " FROM reports WHERE id = $1").c_str(), {&id});
    if (!r.Ok()) return Lookup::Failed;
    if (r.Rows() == 0) return Lookup::Missing;
    out = Row(r, 0);
    return Lookup::Found;
  }

  bool Ids(std::vector<std::string>& out) override {
    std::lock_guard<std::mutex> lock(reader_.mutex);
    out.clear();
    Result r = Exec(reader_.Get(), "SELECT id FROM reports");
    if (!r.Ok()) return false;
    for (int i = 0; i < r.Rows(); ++i) out.push_back(r.Text(i, 0));
    return true;
  }

  // Runs under the writer mutex so it cannot interleave with this process's AddBatch on the same
  // connection.
  bool Recount(std::uint64_t& bytes) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    PGconn* conn = writer_.Get();
    // Holding the usage row first means every batch that counted before us has committed.
    Result r = Exec(conn,
                    "BEGIN;"
                    "SELECT bytes FROM store_usage WHERE one = 1 FOR UPDATE;"
                    "UPDATE store_usage SET bytes = (SELECT COALESCE(SUM(file_1_size + file_2_size), 0) FROM reports)"
                    " RETURNING bytes;"
                    "COMMIT");
    // PQexec reports only the last statement's result; after an error the transaction is left
    // aborted, so it is rolled back here.
    if (!r.Ok()) {
      Exec(conn, "ROLLBACK");
      return false;
    }
    // The RETURNING value is not in the last result, so the stored total is read again after the
    // commit.
    Result now = Exec(conn, "SELECT bytes FROM store_usage WHERE one = 1");
    if (!now.Ok() || now.Rows() != 1) return false;
    bytes = static_cast<std::uint64_t>(now.Int(0, 0));
    return true;
  }

 private:
  // FOR UPDATE on the single usage row makes batches from every instance run one after another,
  // each starting from the total the previous one wrote.
  bool AddInTransaction(PGconn* conn, const std::vector<ReportRecord>& rows, std::uint64_t maxBytes,
                        std::vector<AddResult>& results) {
    Result usage = Exec(conn, "SELECT bytes FROM store_usage WHERE one = 1 FOR UPDATE");
    if (!usage.Ok() || usage.Rows() != 1) return false;
    std::uint64_t used = static_cast<std::uint64_t>(usage.Int(0, 0));
    const std::string sql = std::string("INSERT INTO reports (") + kColumns +
                            ") VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9) ON CONFLICT DO NOTHING";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ReportRecord& r = rows[i];
      // A row that would not fit is skipped, not the batch: with maxBytes 100 and 90 used, a
      // 20-byte row is Full while a later 5-byte row is Added (95 used). A resent upload that
      // would not fit reports Full, not Replay.
      if (maxBytes != 0 && used + Bytes(r) > maxBytes) {
        results[i] = AddResult::Full;
        continue;
      }
      std::string received = std::to_string(r.received), params = std::to_string(r.paramsSize),
                  size1 = std::to_string(r.file1Size), size2 = std::to_string(r.file2Size);
      // Only the third value, the name, goes as binary, so its bytes reach the BYTEA column as
      // sent.
      Result ins = Params(conn, sql.c_str(),
                          {&r.id, &received, &r.name, &r.signature, &params, &size1, &size2, &r.file1Sha256,
                           &r.file2Sha256},
                          {0, 0, 1});
      if (!ins.Ok()) return false;
      // A clash on the id or the unique triple inserts nothing; an affected count other than "1"
      // is taken as a Replay and adds no bytes.
      if (std::string(PQcmdTuples(ins.res)) == "1") {
        results[i] = AddResult::Added;
        used += Bytes(r);
      } else {
        results[i] = AddResult::Replay;
      }
    }
    std::string total = std::to_string(used);
    return Params(conn, "UPDATE store_usage SET bytes = $1 WHERE one = 1", {&total}).Ok();
  }

  Connection writer_, reader_;
};

}  // namespace

// Null with `why` set when connecting or setting up the schema fails.
std::unique_ptr<ReportIndex> OpenPostgresIndex(const std::string& uri, std::string& why) {
  auto index = std::make_unique<PostgresIndex>();
  if (!index->Open(uri, why)) return nullptr;
  return index;
}
