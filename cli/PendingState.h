// BASE.pending: how often a kept report has failed and when it may be tried again.
//
//   attempts 2
//   next 1765001800 2026-12-06T06:10:00Z
//   last HTTP 500
#pragma once
#include <ctime>
#include <string>

struct PendingState {
  int attempts = 0;
  std::time_t next = 0;  // not before this time (UTC seconds); 0: now
  std::string last;      // why the last attempt failed, one line
};

// An unreadable or malformed file reads as a fresh state: a report is never stuck behind it.
PendingState ReadPendingState(const std::string& path);
bool WritePendingState(const std::string& path, const PendingState& state);

// Seconds to wait after the `attempts`-th failure: 15 min doubling per failure up to 24 h,
// less up to a tenth drawn from `jitter` (0 to 1), so many machines do not come back together.
long long BackoffSeconds(int attempts, double jitter);
