// The index of stored reports: one row per report, unique on (signature, both file digests).
// Two kinds behind one interface: SQLite (one machine) and PostgreSQL (several service instances
// sharing one index). Rows arrive in batches so that one transaction, and one sync, serves many
// concurrent uploads. Thread-safe.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ReportRecord {
  std::string id;
  std::int64_t received = 0;  // Unix seconds
  std::string name;           // report name from the parameter block
  std::string signature;
  std::int64_t paramsSize = 0;
  std::int64_t file1Size = 0;
  std::int64_t file2Size = 0;
  std::string file1Sha256;
  std::string file2Sha256;
};

class ReportIndex {
 public:
  enum class AddResult { Added, Replay, Full, Failed };
  enum class Lookup { Found, Missing, Failed };

  // "sqlite:PATH" or "postgresql://..." / "postgres://..."; null with `why` otherwise.
  static std::unique_ptr<ReportIndex> Open(const std::string& url, std::string& why);
  virtual ~ReportIndex() = default;

  // Adds `rows` in one transaction, in order; `results` gets one entry per row. A row whose files
  // would take the stored total past `maxBytes` (0: no limit) is Full. When the transaction
  // fails every row is Failed; the caller must then ask Get whether a row made it after all.
  virtual void AddBatch(const std::vector<ReportRecord>& rows, std::uint64_t maxBytes,
                        std::vector<AddResult>& results) = 0;
  virtual bool List(const std::string& afterId, std::size_t limit, std::vector<ReportRecord>& out,
                    bool& afterKnown) = 0;
  virtual Lookup Get(const std::string& id, ReportRecord& out) = 0;
  // Every id, for the start-up sweep.
  virtual bool Ids(std::vector<std::string>& out) = 0;
  // Total bytes of both files of every stored report, recounted from the rows.
  virtual bool Recount(std::uint64_t& bytes) = 0;
};

std::unique_ptr<ReportIndex> OpenSqliteIndex(const std::string& path, std::string& why);
std::unique_ptr<ReportIndex> OpenPostgresIndex(const std::string& uri, std::string& why);
