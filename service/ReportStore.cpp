/*
 * Keeps uploaded reports on disk and in the index. Stage makes a temporary folder per upload;
 * CommitAsync renames it into the reports folder and queues four syncs for a pool of sync threads,
 * and the last of each report's syncs hands it to a single committer thread, which adds every
 * report waiting at that moment to the index in one batch and then runs each report's callback.
 * Open must succeed first: it claims the instance folder, opens the index, sweeps leftovers and
 * starts the threads. One mutex guards both queues and both stop flags.
 */
#include "service/ReportStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "service/ServiceLog.h"
#include "service/StoreSweep.h"

namespace fs = std::filesystem;

namespace {

// Threads that sync staged files. They mostly wait on the disk, and the kernel folds concurrent
// syncs into one journal commit, so more of them means more uploads per sync.
constexpr int kSyncThreads = 32;

// Files get fdatasync for their contents; directories get fsync so the entries naming them are on
// disk. An open failure also returns false.
bool SyncPath(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  bool ok = (directory ? ::fsync(fd) : ::fdatasync(fd)) == 0;
  ::close(fd);
  return ok;
}

class Store : public ReportStore {
 public:
  explicit Store(StoreOptions options) : options_(std::move(options)) {}

  // Sync threads are stopped and joined before the committer: they drain their queue first and may
  // still hand reports on, and the committer empties its own queue before returning, so every
  // placed report gets its callback.
  ~Store() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    syncCv_.notify_all();
    for (std::thread& t : syncers_) t.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      committerStop_ = true;
    }
    commitCv_.notify_all();
    if (committer_.joinable()) committer_.join();
  }

  // The order matters: ids are read before the sweep so folders that have a row are kept, and the
  // total is recounted only after the sweep. Threads start last, so a failed Open leaves none to
  // join. An empty indexUrl means a SQLite file in the data folder.
  bool Open(std::string& why) {
    const std::string& data = options_.dataDir;
    tmpDir_ = data + "/tmp";
    reportsDir_ = data + "/reports";
    std::error_code ec;
    for (const std::string& dir : {tmpDir_, reportsDir_, data + "/instances"}) {
      fs::create_directories(dir, ec);
      if (ec) {
        why = "cannot create " + dir + ": " + ec.message();
        return false;
      }
    }
    if (!lock_.Claim(data + "/instances", why)) return false;
    index_ = ReportIndex::Open(options_.indexUrl.empty() ? "sqlite:" + data + "/index.sqlite" : options_.indexUrl, why);
    if (!index_) return false;
    std::vector<std::string> ids;
    if (!index_->Ids(ids)) {
      why = "cannot read the index";
      return false;
    }
    SweepCount swept = Sweep(data, lock_.Token(), std::unordered_set<std::string>(ids.begin(), ids.end()));
    std::uint64_t bytes = 0;
    if (!index_->Recount(bytes)) {
      why = "cannot count the stored reports";
      return false;
    }
    stored_ = bytes;
    Log("start-up sweep removed " + std::to_string(swept.stagings) + " unfinished uploads (" +
        std::to_string(swept.stagingBytes) + " bytes) and " + std::to_string(swept.orphans) +
        " report folders without an index row (" + std::to_string(swept.orphanBytes) + " bytes); " +
        std::to_string(ids.size()) + " reports, " + std::to_string(bytes) + " bytes stored");
    for (int i = 0; i < kSyncThreads; ++i) syncers_.emplace_back([this] { SyncLoop(); });
    committer_ = std::thread([this] { CommitLoop(); });
    return true;
  }

  // The id comes from the instance token and this store's counter; mkdir fails if the folder
  // already exists, so a clashing id fails rather than sharing a folder.
  bool Stage(StagedUpload& upload, std::string& why) override {
    upload.id = MakeReportId(lock_.Token(), counter_++);
    upload.folder = tmpDir_ + "/" + upload.id;
    upload.file1Path = upload.folder + "/report.dmp";
    upload.file2Path = upload.folder + "/report.txt";
    if (::mkdir(upload.folder.c_str(), 0755) != 0) {
      why = "cannot create " + upload.folder + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // The promise lives until future.get returns, so the callback's reference capture stays valid.
  CommitResult Commit(const StagedUpload& upload, ReportRecord record) override {
    std::promise<CommitResult> result;
    std::future<CommitResult> future = result.get_future();
    CommitAsync(upload, std::move(record), [&result](CommitResult r) { result.set_value(r); });
    return future.get();
  }

  // The record's id is always replaced by the staged upload's id.
  void CommitAsync(const StagedUpload& upload, ReportRecord record, CommitDone done) override {
    record.id = upload.id;
    Place(Pending{upload, std::move(record), std::move(done)});
  }

  // An upload that was never staged has no folder and nothing is removed; removal errors are
  // ignored.
  void Abort(const StagedUpload& upload) override {
    if (upload.folder.empty()) return;
    std::error_code ec;
    fs::remove_all(upload.folder, ec);
  }

  // An afterId the index does not know counts as a failure here, with an empty list.
  std::vector<ReportRecord> List(const std::string& afterId, std::size_t limit, bool& ok) override {
    std::vector<ReportRecord> out;
    bool known = true;
    ok = index_->List(afterId, limit, out, known) && known;
    if (!ok) out.clear();
    return out;
  }

  Lookup Get(const std::string& id, ReportRecord& record) override {
    switch (index_->Get(id, record)) {
      case ReportIndex::Lookup::Found: return Lookup::Found;
      case ReportIndex::Lookup::Missing: return Lookup::Missing;
      case ReportIndex::Lookup::Failed: break;
    }
    return Lookup::Failed;
  }

  // Only a known file name, a well-formed id and an id with an index row give a path; anything
  // else gives an empty string.
  std::string FilePath(const std::string& id, const std::string& file) override {
    if (file != "report.dmp" && file != "report.txt") return {};
    ReportRecord record;
    if (!IsReportId(id) || index_->Get(id, record) != ReportIndex::Lookup::Found) return {};
    return reportsDir_ + "/" + id + "/" + file;
  }

  // The recount at Open plus what this store's batches added since; rows added by other instances
  // sharing the index are not seen until the next Open.
  std::uint64_t StoredBytes() override { return stored_; }

 private:
  struct Pending {
    StagedUpload upload;
    ReportRecord record;
    CommitDone done;
  };
  struct Placed {
    Pending pending;
    // One per SyncTask that Place queues.
    std::atomic<int> remaining{4};
    std::atomic<bool> failed{false};
  };
  // One sync of a placed report; the last of its four hands the report to the committer.
  struct SyncTask {
    std::string path;
    bool directory;
    std::shared_ptr<Placed> report;
  };

  void Log(const std::string& line) {
    WriteLogLine(options_.log, line);
  }

  // The folder goes to its final place first and is synced there: until its row is committed a
  // crash leaves only a folder without a row, which the next start removes. Its four syncs (both
  // files, the folder, the reports folder) run at once so the kernel folds them into one flush.
  void Place(Pending p) {
    // A rename failure leaves the upload in tmp, so it is aborted there and reported Failed on the
    // calling thread.
    std::string folder = reportsDir_ + "/" + p.upload.id;
    if (::rename(p.upload.folder.c_str(), folder.c_str()) != 0) {
      Log("cannot place report " + p.upload.id + ": " + std::strerror(errno));
      Abort(p.upload);
      p.done(CommitResult::Failed);
      return;
    }
    auto placed = std::make_shared<Placed>();
    placed->pending = std::move(p);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {  // the sync threads may be gone already
      lock.unlock();
      std::error_code ec;
      fs::remove_all(folder, ec);
      placed->pending.done(CommitResult::Failed);
      return;
    }
    for (auto& [path, directory] : {std::pair<std::string, bool>{folder + "/report.dmp", false},
                                    {folder + "/report.txt", false}, {folder, true}, {reportsDir_, true}})
      syncQueue_.push_back(SyncTask{path, directory, placed});
    lock.unlock();
    // One thread per task: waking every idle sync thread for four tasks costs more than the work.
    for (int i = 0; i < 4; ++i) syncCv_.notify_one();
  }

  // Waits for a task or for stopping, and returns only once the queue is empty, so tasks queued
  // before the destructor still run. The atomic decrement picks exactly one thread, the one
  // reaching zero, to finish each report.
  void SyncLoop() {
    for (;;) {
      SyncTask task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        syncCv_.wait(lock, [this] { return stopping_ || !syncQueue_.empty(); });
        if (syncQueue_.empty()) return;
        task = std::move(syncQueue_.front());
        syncQueue_.pop_front();
      }
      bool ok = SyncPath(task.path, task.directory);
      if (!ok) Log("cannot sync " + task.path + ": " + std::strerror(errno));
      Placed& placed = *task.report;
      if (!ok) placed.failed = true;
      if (--placed.remaining != 0) continue;
      // A failed sync means no row has been added yet, so the final folder is removed and Failed
      // is reported from this sync thread.
      if (placed.failed) {
        std::error_code ec;
        fs::remove_all(reportsDir_ + "/" + placed.pending.upload.id, ec);
        placed.pending.done(CommitResult::Failed);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      commitQueue_.push_back(std::move(placed.pending));
      commitCv_.notify_one();
    }
  }

  // Swaps out everything queued as one batch, so reports placed while a batch commits gather into
  // the next: twelve arriving during one AddBatch become one batch of twelve rows.
  void CommitLoop() {
    for (;;) {
      std::vector<Pending> batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        commitCv_.wait(lock, [this] { return committerStop_ || !commitQueue_.empty(); });
        if (commitQueue_.empty()) return;
        batch.swap(commitQueue_);
      }
      CommitBatch(batch);
    }
  }

  void CommitBatch(std::vector<Pending>& batch) {
    std::vector<ReportRecord> rows;
    rows.reserve(batch.size());
    for (const Pending& p : batch) rows.push_back(p.record);
    std::vector<ReportIndex::AddResult> results(rows.size(), ReportIndex::AddResult::Failed);
    // Every report here has its files and folder durable in their final place.
    TestPausePoint("after-files");
    index_->AddBatch(rows, options_.maxStoreBytes, results);
    bool anyStored = false;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // A Failed row is looked up: Found turns it into Added, Missing allows removal, and a failed
      // lookup keeps the folder and still reports Failed. Replay and Full rows have no row of
      // their own, so their folders go.
      bool gone = true;  // known to have no row, so its folder may go
      if (results[i] == ReportIndex::AddResult::Failed) {
        // The commit may have failed after the server took it: ask before removing anything.
        ReportRecord found;
        ReportIndex::Lookup lookup = index_->Get(rows[i].id, found);
        if (lookup == ReportIndex::Lookup::Found) results[i] = ReportIndex::AddResult::Added;
        gone = lookup == ReportIndex::Lookup::Missing;
      }
      if (results[i] == ReportIndex::AddResult::Added) {
        anyStored = true;
        // Only Added rows grow the running total, by both file sizes.
        stored_ += static_cast<std::uint64_t>(rows[i].file1Size + rows[i].file2Size);
      } else if (gone) {
        std::error_code ec;
        fs::remove_all(reportsDir_ + "/" + rows[i].id, ec);
      }
    }
    if (anyStored) TestPausePoint("after-commit");
    // One log line per batch, however many of its rows failed.
    if (std::count(results.begin(), results.end(), ReportIndex::AddResult::Failed) > 0)
      Log("cannot index " + std::to_string(batch.size()) + " reports");
    for (std::size_t i = 0; i < batch.size(); ++i) {
      CommitResult r = CommitResult::Failed;
      switch (results[i]) {
        case ReportIndex::AddResult::Added: r = CommitResult::Stored; break;
        case ReportIndex::AddResult::Replay: r = CommitResult::Replay; break;
        case ReportIndex::AddResult::Full: r = CommitResult::Full; break;
        case ReportIndex::AddResult::Failed: break;
      }
      // Callbacks run on the committer thread, after every folder of the batch has been dealt
      // with.
      batch[i].done(r);
    }
  }

  StoreOptions options_;
  std::string tmpDir_, reportsDir_;
  InstanceLock lock_;
  std::unique_ptr<ReportIndex> index_;
  std::atomic<std::uint32_t> counter_{0};
  std::atomic<std::uint64_t> stored_{0};

  std::mutex mutex_;
  std::condition_variable syncCv_, commitCv_;
  std::deque<SyncTask> syncQueue_;
  std::vector<Pending> commitQueue_;
  bool stopping_ = false, committerStop_ = false;
  std::vector<std::thread> syncers_;
  std::thread committer_;
};

}  // namespace

// Null with `why` set when Open fails; the half-opened store is then destroyed.
std::unique_ptr<ReportStore> ReportStore::Open(StoreOptions options, std::string& why) {
  auto store = std::make_unique<Store>(std::move(options));
  if (!store->Open(why)) return nullptr;
  return store;
}
