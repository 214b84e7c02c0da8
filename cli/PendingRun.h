// bugpost-send --pending DIR: sends the reports waiting in DIR, one at a time, oldest first,
// keeps the ones that fail for a later run, and moves sent and expired ones aside. Main thread;
// blocks for as long as its sends do (each bounded by the HTTP client's time-outs).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

struct PendingOptions {
  std::string dir;
  bool deleteSent = false;
  int maxAgeDays = 30;
  std::uint64_t maxBytes = 512ull << 20;
  std::time_t now = 0;    // the run's clock
  int settleSeconds = 5;  // a report younger than this may still be being written
};

// Writes one line per report to `out` and says why the run could not start on `err`.
// 0 when nothing is left pending in DIR, 1 otherwise (and when another run or bugpost holds
// the folder), 2 when DIR cannot be used.
int RunPending(const PendingOptions& options, std::FILE* out, std::FILE* err);
