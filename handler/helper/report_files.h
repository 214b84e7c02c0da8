// Where a report goes and how it gets there: BASE = DIR/PRODUCT-UTCSTAMP-PID, both files written
// under temporary names (0600) and renamed into place, the text report last, so that a reader that
// sees BASE.txt sees a complete report.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace bp::helper {

// The product name as it may appear in a file name: letters, digits, '.', '_' and '-' are kept,
// anything else (a '/', a space, a control byte) becomes '_'; at most 64 bytes; never empty, never
// starting with a dot.
std::string SafeProductName(const std::string& product);

// 20261212T154502Z
std::string UtcStamp(std::time_t when);

// mkdir -p; folders created here are 0700. An existing folder keeps its mode.
bool EnsureFolder(const std::string& dir, std::string& why);

// A claimed, unique BASE and the open temporary files for its two halves.
class ReportFiles {
 public:
  ReportFiles() = default;
  ReportFiles(const ReportFiles&) = delete;
  ReportFiles& operator=(const ReportFiles&) = delete;
  ~ReportFiles();  // removes temporary files that were never renamed into place

  // Claims the first free name among BASE, BASE-2, BASE-3, ... A name is free when neither half
  // exists and this process could create the minidump's temporary file exclusively.
  bool Claim(const std::string& dir, const std::string& product, std::time_t when, pid_t pid, std::string& why);

  const std::string& Base() const { return base_; }
  int DumpFd() const { return dumpFd_; }

  // Renames the minidump into place. Call before CommitText.
  bool CommitDump(std::string& why);
  // Writes the text report to its temporary name and renames it into place.
  bool CommitText(const std::string& text, std::string& why);

 private:
  std::string base_;
  int dumpFd_ = -1;
  bool dumpTempLive_ = false;
  bool textTempLive_ = false;
};

}  // namespace bp::helper
