// The reports in one folder, as the crash handler leaves them: NAME.dmp, then NAME.txt renamed
// into place last, and our own NAME.pending and NAME.sent beside them. Blocks on the file system.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct FolderReport {
  std::string name;           // NAME, without folder or extension
  std::string base;           // DIR/NAME
  std::time_t written = 0;    // the dump's modification time: the report's age and order
  std::uint64_t bytes = 0;    // every file of the report
  bool hasText = false;       // NAME.txt is there: the pair is complete
  bool settled = false;       // neither file changed lately nor is open for writing
  bool hasSentMarker = false;
  bool hasPendingState = false;
};

// Every NAME.dmp that is a regular file, oldest first (then by name). `now` decides what
// "lately" is: within `settleSeconds`.
std::vector<FolderReport> ScanReports(const std::string& dir, std::time_t now, int settleSeconds);

// Moves the report's files into DIR/`subfolder` (created 0700 when missing), the dump last, so
// an interrupted move never leaves a complete pair behind. An existing file there is never
// replaced. False with `why` when something stayed.
bool MoveReport(const std::string& dir, const FolderReport& report, const std::string& subfolder, std::string& why);

// Removes the report's files, the dump last.
bool DeleteReport(const FolderReport& report, std::string& why);
