// store_bench DATA_DIR CLIENTS SECONDS [INDEX_URL]: commits of 1 KiB + 1 KiB reports from CLIENTS
// threads straight into the report store (no HTTP), for SECONDS or 100,000 commits, and prints
// commits/s with p50/p99; beside it, the same threads writing the same two files without any
// sync, the ceiling the disk's sync latency is measured against.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "service/ReportStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// One run's result: done counts only steps that returned true, seconds is the wall time from start
// to the last join, and p50 and p99 are per-step latencies in milliseconds.
struct Figures {
  long done = 0;
  double seconds = 0, p50 = 0, p99 = 0;
};

template <typename Step>
Figures Run(int clients, double seconds, Step step) {
  // Shared by every thread, so the 100,000 cap applies to steps started by all clients together,
  // not to each thread.
  std::atomic<long> issued{0};
  std::mutex mutex;
  std::vector<double> latencies;
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&, t] {
      std::vector<double> mine;
      // The deadline is checked before issued++, so no slot is claimed after time is up; a step
      // that later fails still uses up a slot.
      for (long i = 0; Clock::now() < deadline && issued++ < 100000; ++i) {
        auto before = Clock::now();
        // Only a step that returns true records a latency, so failed stages or commits neither
        // count towards done nor skew the percentiles.
        if (step(t, i)) mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      }
      // Each thread takes the mutex only once, on exit, so the timed loop never contends on it.
      std::lock_guard<std::mutex> lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  for (auto& t : threads) t.join();
  Figures f;
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.done = static_cast<long>(latencies.size());
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    // For an even count this is the upper middle: with 4 samples it is index 2.
    f.p50 = latencies[latencies.size() / 2];
    // The min keeps the index in range: with 200 samples it is 198, and with 1 sample it is 0.
    f.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  return f;
}

void Print(const char* what, int clients, const Figures& f) {
  std::printf("%-22s %d clients: %ld in %.2f s: %.0f/s, p50 %.2f ms, p99 %.2f ms\n", what, clients, f.done, f.seconds,
              f.done / f.seconds, f.p50, f.p99);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: store_bench DATA_DIR CLIENTS SECONDS [INDEX_URL]\n");
    return 2;
  }
  std::string data = argv[1];
  int clients = std::atoi(argv[2]);
  double seconds = std::atof(argv[3]);
  StoreOptions options;
  options.dataDir = data + "/store";
  options.indexUrl = argc > 4 ? argv[4] : "";
  options.maxStoreBytes = 0;
  std::string why;
  auto store = ReportStore::Open(options, why);
  if (!store) {
    std::fprintf(stderr, "store_bench: %s\n", why.c_str());
    return 1;
  }
  const std::string kib(1024, 'x');
  std::filesystem::create_directories(data + "/plain");
  // The unsynced baseline runs first, and each step writes two new files named by thread and step.
  Figures plain = Run(clients, seconds, [&](int t, long i) {
    std::string base = data + "/plain/" + std::to_string(t) + "-" + std::to_string(i);
    std::ofstream(base + ".dmp", std::ios::binary) << kib;
    std::ofstream(base + ".txt", std::ios::binary) << kib;
    return true;
  });
  Figures stored = Run(clients, seconds, [&](int t, long i) {
    StagedUpload upload;
    std::string why;
    if (!store->Stage(upload, why)) return false;
    std::string tag = std::to_string(t) + "-" + std::to_string(i);
    // The tag makes every report's contents and signature distinct, and the sizes below count it:
    // tag 3-17 gives 1024 + 4 = 1028.
    std::ofstream(upload.file1Path, std::ios::binary) << kib << tag;
    std::ofstream(upload.file2Path, std::ios::binary) << kib << tag;
    ReportRecord r;
    r.name = "bench";
    r.signature = "sig-" + tag;
    r.file1Size = r.file2Size = static_cast<std::int64_t>(kib.size() + tag.size());
    r.file1Sha256 = r.file2Sha256 = tag;
    return store->Commit(upload, r) == ReportStore::CommitResult::Stored;
  });
  Print("files, no sync", clients, plain);
  Print("store commit (durable)", clients, stored);
  return 0;
}
