// The report store against both index kinds: order of a store, replays, the quota, listing, and
// the start-up sweep.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "service/ReportStore.h"
#include "tests/service/PostgresServer.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/StoreFiles.h"

namespace fs = std::filesystem;

namespace {

using testservice::Entries;
using testservice::ReadFile;
using testservice::Sha256Hex;

enum class IndexKind { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<IndexKind> {
 protected:
  void SetUp() override {
    data_ = testservice::Scratch(std::string("store_") + ::testing::UnitTest::GetInstance()->current_test_info()->name())
            / "data";
    if (GetParam() == IndexKind::Postgres) {
      auto& server = testservice::PostgresServer::Shared();
      if (!server.Up()) GTEST_SKIP() << server.Why();
      url_ = server.NewDatabase();
      ASSERT_FALSE(url_.empty());
    }
  }

  std::unique_ptr<ReportStore> Open(std::uint64_t maxBytes = 0) {
    StoreOptions options;
    options.dataDir = data_.string();
    options.indexUrl = url_;
    options.maxStoreBytes = maxBytes;
    options.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    };
    std::string why;
    auto store = ReportStore::Open(options, why);
    EXPECT_TRUE(store) << why;
    return store;
  }

  // Stages an upload the way the server does: both files written and closed, digests computed.
  static std::pair<StagedUpload, ReportRecord> Staged(ReportStore& store, const std::string& signature,
                                                       const std::string& dump, const std::string& text,
                                                       const std::string& name = "crash") {
    StagedUpload upload;
    std::string why;
    EXPECT_TRUE(store.Stage(upload, why)) << why;
    std::ofstream(upload.file1Path, std::ios::binary) << dump;
    std::ofstream(upload.file2Path, std::ios::binary) << text;
    ReportRecord record;
    record.received = 1700000000;
    record.name = name;
    record.signature = signature;
    record.paramsSize = 42;
    record.file1Size = static_cast<std::int64_t>(dump.size());
    record.file2Size = static_cast<std::int64_t>(text.size());
    record.file1Sha256 = Sha256Hex(dump);
    record.file2Sha256 = Sha256Hex(text);
    return {upload, record};
  }

  ReportStore::CommitResult Store(ReportStore& store, const std::string& signature, const std::string& dump,
                                  const std::string& text, std::string* id = nullptr) {
    auto [upload, record] = Staged(store, signature, dump, text);
    if (id) *id = upload.id;
    return store.Commit(upload, record);
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  fs::path data_;
  std::string url_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

using R = ReportStore::CommitResult;

TEST_P(StoreTest, StoredReportHasItsFilesRowAndNoStaging) {
  auto store = Open();
  ASSERT_TRUE(store);
  std::string dump("MDMP\0\x01\xff", 7), text = "崩溃\r\n";
  auto [upload, record] = Staged(*store, "sig-1", dump, text, std::string("bad \xC3\x28 name", 10));
  ASSERT_EQ(store->Commit(upload, record), R::Stored);
  EXPECT_FALSE(fs::exists(upload.folder));
  EXPECT_EQ(Entries(data_ / "tmp"), 0u);
  EXPECT_EQ(ReadFile(store->FilePath(upload.id, "report.dmp")), dump);
  EXPECT_EQ(ReadFile(store->FilePath(upload.id, "report.txt")), text);
  EXPECT_EQ(store->FilePath(upload.id, "../index.sqlite"), "");
  EXPECT_EQ(store->FilePath("20260101T000000Z-0000000000000000", "report.dmp"), "");

  ReportRecord got;
  ASSERT_EQ(store->Get(upload.id, got), ReportStore::Lookup::Found);
  EXPECT_EQ(got.id, upload.id);
  EXPECT_EQ(got.name, std::string("bad \xC3\x28 name", 10)) << "names are kept as bytes";
  EXPECT_EQ(got.signature, "sig-1");
  EXPECT_EQ(got.received, 1700000000);
  EXPECT_EQ(got.paramsSize, 42);
  EXPECT_EQ(got.file1Size, 7);
  EXPECT_EQ(got.file2Sha256, Sha256Hex(text));
  EXPECT_EQ(store->Get("nope", got), ReportStore::Lookup::Missing);
  EXPECT_EQ(store->StoredBytes(), dump.size() + text.size());

  // A refused upload leaves nothing behind.
  auto [dropped, unused] = Staged(*store, "sig-2", "x", "y");
  store->Abort(dropped);
  EXPECT_EQ(Entries(data_ / "tmp"), 0u);
}

TEST_P(StoreTest, ReplayIsSameSignatureAndBothDigests) {
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_EQ(Store(*store, "sig", "dump", "text"), R::Stored);
  struct Case {
    const char* signature;
    const char* dump;
    const char* text;
    R expected;
  } cases[] = {
      {"sig", "dump", "text", R::Replay},
      {"sig", "dump", "text2", R::Stored},
      {"sig", "dump2", "text", R::Stored},
      {"sig2", "dump", "text", R::Stored},
      {"sig2", "dump", "text", R::Replay},
  };
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(Store(*store, c.signature, c.dump, c.text, &id), c.expected) << c.signature << c.dump << c.text;
    EXPECT_EQ(fs::exists(data_ / "reports" / id), c.expected == R::Stored) << "a refused report keeps no folder";
  }
  bool ok = false;
  EXPECT_EQ(store->List("", 100, ok).size(), 4u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Entries(data_ / "reports"), 4u);
  EXPECT_EQ(Entries(data_ / "tmp"), 0u);
}

TEST_P(StoreTest, QuotaIsEnforcedAtCommitAndCountedAtStart) {
  std::string kib(1024, 'k');
  {
    auto store = Open(5000);
    ASSERT_TRUE(store);
    EXPECT_EQ(Store(*store, "a", kib, kib), R::Stored);
    EXPECT_EQ(Store(*store, "b", kib, kib), R::Stored);
    std::string id;
    EXPECT_EQ(Store(*store, "c", kib, kib, &id), R::Full);
    EXPECT_FALSE(fs::exists(data_ / "reports" / id));
    EXPECT_EQ(Store(*store, "d", "small", "too"), R::Stored) << "what still fits is taken";
    EXPECT_EQ(store->StoredBytes(), 4096u + 8u);
  }
  auto reopened = Open(5000);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->StoredBytes(), 4096u + 8u);
  EXPECT_EQ(Store(*reopened, "e", kib, "x"), R::Full);
  auto unlimited = (reopened.reset(), Open(0));
  ASSERT_TRUE(unlimited);
  EXPECT_EQ(Store(*unlimited, "e", kib, "x"), R::Stored);
}

TEST_P(StoreTest, ConcurrentCommitsAllLandAndPageInOrder) {
  auto store = Open();
  ASSERT_TRUE(store);
  constexpr int kThreads = 8, kEach = 12;
  std::atomic<int> stored{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string tag = std::to_string(t) + "-" + std::to_string(i);
        auto [upload, record] = Staged(*store, "sig-" + tag, "dump " + tag, "text");
        if (store->Commit(upload, record) == R::Stored) ++stored;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(stored, kThreads * kEach);

  std::vector<std::string> seen;
  std::string after;
  bool ok = true;
  for (int page = 0; page < 100 && ok; ++page) {
    auto records = store->List(after, 10, ok);
    ASSERT_TRUE(ok);
    if (records.empty()) break;
    for (auto& r : records) seen.push_back(r.id);
    after = records.back().id;
  }
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "no report listed twice";
  store->List("20260101T000000Z-0000000000000000", 10, ok);
  EXPECT_FALSE(ok) << "paging after an unknown id";
}

TEST_P(StoreTest, StartRemovesLeftoversOfDeadInstancesOnly) {
  std::string kept;
  {
    auto first = Open();
    ASSERT_TRUE(first);
    ASSERT_EQ(Store(*first, "kept", "dump", "text", &kept), R::Stored);
  }
  // What a killed instance leaves: a half-written upload, an old-style temporary file, and a
  // report folder whose row was never committed.
  fs::create_directories(data_ / "tmp" / "20260101T000000Z-deadbeef00000001");
  std::ofstream(data_ / "tmp" / "20260101T000000Z-deadbeef00000001" / "report.dmp") << std::string(1000, 'x');
  std::ofstream(data_ / "tmp" / "upload-Ab12Cd") << std::string(24, 'y');
  fs::create_directories(data_ / "reports" / "20260101T000000Z-deadbeef00000002");
  std::ofstream(data_ / "reports" / "20260101T000000Z-deadbeef00000002" / "report.dmp") << "zz";

  auto live = Open();
  ASSERT_TRUE(live);
  auto [liveUpload, liveRecord] = Staged(*live, "live", "in flight", "text");

  auto second = Open();  // another instance on the same folder while `live` runs
  ASSERT_TRUE(second);
  EXPECT_EQ(Entries(data_ / "tmp"), 1u);
  EXPECT_TRUE(fs::exists(liveUpload.file1Path)) << "a running instance's upload is not touched";
  EXPECT_TRUE(fs::exists(data_ / "reports" / kept / "report.dmp"));
  EXPECT_FALSE(fs::exists(data_ / "reports" / "20260101T000000Z-deadbeef00000002"));
  auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("start-up sweep removed 2 unfinished uploads (1024 bytes) and 1 report folders without an "
                           "index row (2 bytes); 1 reports, 8 bytes stored", 0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2].rfind("start-up sweep removed 0 unfinished uploads (0 bytes) and 0 report", 0), 0u) << lines[2];
  EXPECT_EQ(live->Commit(liveUpload, liveRecord), R::Stored);
  EXPECT_EQ(Store(*second, "live", "in flight", "text"), R::Replay) << "one index for both instances";
}

INSTANTIATE_TEST_SUITE_P(Index, StoreTest, ::testing::Values(IndexKind::Sqlite, IndexKind::Postgres),
                         [](const auto& info) { return info.param == IndexKind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
