// Durable storage of accepted reports: the two files of report ID in DATA/reports/ID and one row
// per report in an index (SQLite by default, PostgreSQL for several instances sharing one data
// folder). Order of a store: the server streams the parts into a staging folder in DATA/tmp; then
// Commit moves the folder into DATA/reports, syncs both files, the folder and DATA/reports, and
// only then commits the index row, grouped with concurrent commits in one transaction. A crash
// before the row leaves a folder without a row, which the next start removes; an answered report
// always has its files. Thread-safe.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/ReportIndex.h"

struct StoreOptions {
  std::string dataDir;
  // "sqlite:PATH" or "postgresql://..." (any libpq connection URI); empty: sqlite:DATA/index.sqlite
  std::string indexUrl;
  // Total bytes of stored files (both parts of every report); a commit past it is Full. 0: no limit.
  std::uint64_t maxStoreBytes = 16ull << 30;
  // Receives the start-up sweep line and store failures; stderr when empty.
  std::function<void(const std::string&)> log;
};

// An upload on its way in. The server creates and writes file1Path and file2Path itself (they do
// not exist yet), closes them, and computes their sizes and SHA-256 while it writes.
struct StagedUpload {
  std::string id;         // the report's id once stored
  std::string folder;     // DATA/tmp/ID
  std::string file1Path;  // DATA/tmp/ID/report.dmp
  std::string file2Path;  // DATA/tmp/ID/report.txt
};

class ReportStore {
 public:
  enum class CommitResult { Stored, Replay, Full, Failed };
  enum class Lookup { Found, Missing, Failed };

  // Opens the index, counts the stored bytes, and sweeps leftovers of an earlier run: every
  // staging folder in DATA/tmp and every report folder without an index row (one log line).
  // Null with `why` when the data folder or the index cannot be used.
  static std::unique_ptr<ReportStore> Open(StoreOptions options, std::string& why);
  virtual ~ReportStore() = default;

  // Creates the staging folder of a new upload; false with `why` on failure.
  virtual bool Stage(StagedUpload& upload, std::string& why) = 0;
  // Keeps the staged files as report upload.id. `record` carries everything but the id (set here).
  // Blocks until the report is durable (Stored) or nothing of it is left (every other result);
  // the staging is gone either way. Replay: a report with the same signature and the same two
  // file digests is stored already.
  virtual CommitResult Commit(const StagedUpload& upload, ReportRecord record) = 0;
  // Commit without blocking the caller: `done` runs exactly once, on a thread of the store, when
  // the answer may go out. For a server that suspends the connection meanwhile.
  using CommitDone = std::function<void(CommitResult)>;
  virtual void CommitAsync(const StagedUpload& upload, ReportRecord record, CommitDone done) = 0;
  // Drops a refused or broken upload; safe on a partly written or already removed staging.
  virtual void Abort(const StagedUpload& upload) = 0;

  // Up to `limit` records in the order they were stored, after report `afterId` (empty: from the
  // first). `ok` is false when the index cannot be read or `afterId` names no stored report.
  virtual std::vector<ReportRecord> List(const std::string& afterId, std::size_t limit, bool& ok) = 0;
  virtual Lookup Get(const std::string& id, ReportRecord& record) = 0;
  // Server path of one stored file ("report.dmp" or "report.txt"); empty for any other name or an
  // unknown id. For the server to read, never to show to a client.
  virtual std::string FilePath(const std::string& id, const std::string& file) = 0;

  // Bytes of stored files as counted at start plus what this instance stored since.
  virtual std::uint64_t StoredBytes() = 0;
};

// Test-only kill points: when BUGPOST_SERVICE_TEST_PAUSE names `step`, the process stops itself
// (SIGSTOP) there so a test can kill it at exactly that step. Inert otherwise. Steps: "mid-body"
// and "after-answer" sit in the server, "after-files" and "after-commit" in Commit.
void TestPausePoint(const char* step);
