// bugpost-send --pending DIR as a timer runs it: a child process against bugpost-service or a
// scripted peer on loopback, with the report folder's files checked after each run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>

#include "cli/PendingState.h"
#include "platform/win32/windows.h"
#include "tests/cli/ChildProcess.h"
#include "tests/common/RawPeer.h"
#include "tests/service/ServiceFixture.h"

namespace fs = std::filesystem;

namespace {

// An accepted upload whose id is "ID". The tests expect that id in the "sent" lines.
const std::string kAccepted = R"({"errno":200,"result":{"data":"ok","id":"ID"}})";

// Seconds since the epoch, as the files' times are set.
std::time_t Now() { return std::time(nullptr); }

// Splits the output into lines and drops those starting with libcurl's start-up text, so
// comparisons see only the program's own lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // libcurl's start-up lines are not ours.
    if (line.rfind("Initing libcurl", 0) != 0 && line.rfind("libcurl Global", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// Files (relative paths) under a folder, our own hidden state files left out.
std::set<std::string> Files(const fs::path& dir) {
  std::set<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // Only regular files are listed. Folders such as sent/ show up only through the files inside
    // them, and .pending files are included.
    if (e.is_regular_file() && name.rfind(".bugpost-", 0) != 0) files.insert(fs::relative(e.path(), dir).string());
  }
  return files;
}

// Counts POSTs since the peer started. The time GETs are not counted.
std::size_t Uploads(testpeer::RawPeer& peer) {
  std::size_t n = 0;
  for (const testpeer::Request& r : peer.Requests()) n += r.method == "POST";
  return n;
}

class PendingTest : public ::testing::Test {
 protected:
  // Each test gets a root folder named after itself. The two runtime folders get owner-only rwx
  // permissions.
  void SetUp() override {
    root_ = testservice::Scratch(std::string("pending_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    reports_ = root_ / "reports";
    fs::create_directories(reports_);
    for (const char* runtime : {"runtime", "runtime2"}) {
      fs::create_directories(root_ / runtime);
      fs::permissions(root_ / runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
  }

  // NAME.dmp and NAME.txt, written `ageSeconds` ago; the dump's size sets the report's.
  void MakeReport(const std::string& name, long ageSeconds, std::size_t dumpBytes = 1000) {
    // The dump is "MDMP" and the name, padded with 'd' to the requested size. For "r1" with 1000
    // bytes, that is "MDMPr1" followed by 994 'd's. contents_ keeps it for byte-for-byte checks
    // after files move.
    std::string dump = "MDMP" + name;
    dump.resize(dumpBytes, 'd');
    std::ofstream(reports_ / (name + ".dmp"), std::ios::binary) << dump;
    std::ofstream(reports_ / (name + ".txt"), std::ios::binary) << "report " << name << "\n";
    contents_[name] = dump;
    // Both files are set to the same modification time. The tests use that time as the report's
    // age.
    Age(name + ".dmp", ageSeconds);
    Age(name + ".txt", ageSeconds);
  }

  void Age(const std::string& file, long ageSeconds) {
    auto when = fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
    fs::last_write_time(reports_ / file, when);
  }

  testchild::Outcome Pending(const std::string& host, std::vector<std::string> extra = {}, std::time_t clock = 0,
                             const std::string& runtime = "runtime") {
    std::vector<std::string> argv = {BUGPOST_SEND_PATH, "--pending", reports_.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Each runtime folder gets its own working folder, so two runs at the same time do not share
    // one.
    fs::path scratch = root_ / ("child-" + runtime);
    fs::create_directories(scratch);
    std::vector<std::string> env = {"MOBI_VORPINAPI_NET_HOST=" + host, "HOME=" + root_.string(),
                                    "XDG_CONFIG_HOME=" + (root_ / ".config").string(),
                                    "XDG_RUNTIME_DIR=" + (root_ / runtime).string(),
                                    "VORPIN_LOG_FILE=" + (root_ / "bugpost.log").string(),
                                    "LSAN_OPTIONS=suppressions=" BUGPOST_CHILD_LSAN_SUPP ":print_suppressions=0"};
    // A clock of 0 adds nothing. Any other value passes the tests' chosen current time to the run,
    // in epoch seconds.
    if (clock != 0) env.push_back("BUGPOST_SEND_TEST_NOW=" + std::to_string(clock));
    return testchild::Run(argv, env, scratch);
  }

  fs::path root_, reports_;
  std::map<std::string, std::string> contents_;
};

// A closed loopback port: connecting is refused at once.
std::string ClosedHost() {
  // The peer is bound and then stopped, leaving a loopback port with nothing listening on it.
  auto peer = std::make_unique<testpeer::RawPeer>([](const testpeer::Request&) { return std::nullopt; });
  std::string host = "127.0.0.1:" + std::to_string(peer->Port());
  peer->Stop();
  return host;
}

TEST_F(PendingTest, KeptWhileTheServiceIsDownThenSentOnceWhenDue) {
  // The reports are created out of name order, so the checks below show they are tried by age,
  // oldest first.
  MakeReport("c-new", 1 * 3600);
  MakeReport("a-old", 3 * 3600);
  MakeReport("b-mid", 2 * 3600);
  std::set<std::string> all = Files(reports_);
  std::string down = ClosedHost();

  std::time_t start = Now();
  testchild::Outcome r = Pending(down);
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  // Nothing is moved. Only a state file for the report that was tried is added.
  EXPECT_EQ(Files(reports_), [&] {
    std::set<std::string> s = all;
    s.insert("a-old.pending");
    return s;
  }());
  // The oldest was tried; with no answer at all the others waited for a later run.
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].rfind("kept a-old: no answer from the service, attempt 1, next at ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "kept b-mid: not tried, the service did not answer");
  EXPECT_EQ(lines[2], "kept c-new: not tried, the service did not answer");
  PendingState first = ReadPendingState((reports_ / "a-old.pending").string());
  EXPECT_EQ(first.attempts, 1);
  // The first back-off is 900 s less up to 10% jitter, so the next attempt falls between start +
  // 810 and now + 900.
  EXPECT_GE(first.next, start + 810);
  EXPECT_LE(first.next, Now() + 900);

  // Still down once the first back-off is over: the second one is twice as long.
  r = Pending(down, {}, first.next);
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  PendingState second = ReadPendingState((reports_ / "a-old.pending").string());
  EXPECT_EQ(second.attempts, 2);
  // The second back-off is 1800 s less up to 10%, so it is at least 1620 s and at most 1800 s.
  EXPECT_GE(second.next, first.next + 1620);
  EXPECT_LE(second.next, first.next + 1800);

  // Before the next time comes nothing is tried, though the service is up.
  testservice::RunningService service("pending_service_up");
  ASSERT_TRUE(service.Started()) << service.Why();
  // One second early for a-old, which is still kept, while b-mid and c-new are sent. Status 1
  // because a report remains.
  r = Pending(service.Host(), {}, second.next - 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out)[0].rfind("kept a-old: no answer from the service, attempt 2, next at ", 0), 0u) << r.out;
  EXPECT_EQ(Lines(r.out)[1].rfind("sent b-mid id ", 0), 0u) << r.out;

  r = Pending(service.Host(), {}, second.next);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::set<std::string> stored;
  for (auto& e : fs::directory_iterator(service.Data() / "reports")) stored.insert(e.path().filename().string());
  ASSERT_EQ(stored.size(), 3u);
  // Every marker names a report the service stored, each a different one, and the files moved whole.
  std::set<std::string> ids;
  for (const char* name : {"a-old", "b-mid", "c-new"}) {
    std::string marker = testchild::Slurp(reports_ / "sent" / (std::string(name) + ".sent"));
    // Takes the text between "\nid " and "\nanswer"; the + 4 skips "\nid ". For "sent …\nid
    // X\nanswer {}", this gives "X".
    std::string id = marker.substr(marker.find("\nid ") + 4, marker.find("\nanswer") - marker.find("\nid ") - 4);
    // The marker starts with "sent " followed by a year beginning with 20.
    EXPECT_EQ(marker.rfind("sent 20", 0), 0u) << marker;
    EXPECT_TRUE(stored.count(id)) << marker;
    ids.insert(id);
    EXPECT_EQ(testchild::Slurp(reports_ / "sent" / (std::string(name) + ".dmp")), contents_[name]);
    EXPECT_EQ(testchild::Slurp(service.Data() / "reports" / id / "report.dmp"), contents_[name]);
  }
  EXPECT_EQ(ids.size(), 3u);
  // a-old's state file moves into sent/ along with its report.
  EXPECT_EQ(Files(reports_), (std::set<std::string>{"sent/a-old.dmp", "sent/a-old.txt", "sent/a-old.sent",
                                                     "sent/a-old.pending", "sent/b-mid.dmp", "sent/b-mid.txt",
                                                     "sent/b-mid.sent", "sent/c-new.dmp", "sent/c-new.txt",
                                                     "sent/c-new.sent"}));

  // Nothing left: a further run sends nothing.
  r = Pending(service.Host());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Lines(r.out).empty()) << r.out;
  std::size_t after = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(service.Data() / "reports")) ++after;
  EXPECT_EQ(after, 3u);
}

TEST_F(PendingTest, BusyServiceStopsTheRun) {
  // Retry-After on 429 or 503 stops the run after the first upload and holds all reports, with a
  // very large value capped at one day. A 429 without the header, or a 500 with it, gives every
  // report its own ordinary back-off.
  struct Case {
    int status;
    std::string header;
    std::size_t uploads;  // in the first run, of three reports due
    long hold;            // seconds the run's answer holds every report; 0: ordinary back-off
  } cases[] = {
      {429, "Retry-After: 120\r\n", 1, 120},
      {503, "Retry-After: 120\r\n", 1, 120},
      {429, "Retry-After: 9999999\r\n", 1, 24 * 3600},
      {429, "", 3, 0},
      {500, "Retry-After: 120\r\n", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.header);
    fs::remove_all(reports_);
    fs::create_directories(reports_);
    MakeReport("r1", 300);
    MakeReport("r2", 200);
    MakeReport("r3", 100);
    // Time requests get the real current time. Every other request gets the case's status and
    // header.
    testpeer::RawPeer peer([&](const testpeer::Request& q) {
      return q.target == "/getTime.php" ? testpeer::Answer(200, std::to_string(Now()))
                                        : testpeer::Answer(c.status, R"({"errno":1})", c.header);
    });
    std::string host = "127.0.0.1:" + std::to_string(peer.Port());
    // The run's clock is fixed, so the hold can be checked exactly as clock + hold.
    std::time_t clock = Now();
    testchild::Outcome r = Pending(host, {}, clock);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(Uploads(peer), c.uploads);
    PendingState kept = ReadPendingState((reports_ / "r1.pending").string());
    if (c.hold > 0) {
      EXPECT_EQ(kept.next, clock + c.hold);
      // A hold does not count as an attempt.
      EXPECT_EQ(kept.attempts, 0);
      EXPECT_FALSE(fs::exists(reports_ / "r2.pending"));
      EXPECT_FALSE(fs::exists(reports_ / "r3.pending"));
      // Nothing is tried until then, by this run or the next.
      r = Pending(host, {}, clock + c.hold - 1);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Uploads(peer), c.uploads);
      // Each of the three reports is reported as kept, and no upload is made.
      EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
      r = Pending(host, {}, clock + c.hold);
      EXPECT_EQ(Uploads(peer), c.uploads + 1);
    } else {
      EXPECT_EQ(kept.attempts, 1);
      EXPECT_GE(kept.next, clock + 810);
      EXPECT_TRUE(fs::exists(reports_ / "r3.pending"));
    }
    // No dump is moved or deleted in any case.
    EXPECT_EQ(Files(reports_).count("r1.dmp") + Files(reports_).count("r2.dmp") + Files(reports_).count("r3.dmp"), 3u);
  }
}

TEST_F(PendingTest, TwoRunsAtOnceSendEachReportOnce) {
  // Ages 100, 101 and 102 s make twice2 the oldest. It is sent first and gets id n1.
  for (int i = 0; i < 3; ++i) MakeReport("twice" + std::to_string(i), 100 + i);
  std::atomic<int> uploads{0};
  testpeer::RawPeer peer([&](const testpeer::Request& q) {
    if (q.target == "/getTime.php") return testpeer::Answer(200, std::to_string(Now()));
    // Slow enough that the second run starts while the first still sends.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return testpeer::Answer(200, R"({"errno":200,"result":{"data":"ok","id":"n)" + std::to_string(++uploads) + R"("}})");
  });
  std::string host = "127.0.0.1:" + std::to_string(peer.Port());
  testchild::Outcome first;
  std::thread one([&] { first = Pending(host, {"--delete-sent"}); });
  while (peer.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Another user's runtime folder: only the lock in the reports folder stands between them.
  testchild::Outcome second = Pending(host, {"--delete-sent"}, 0, "runtime2");
  one.join();
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  // The refused run ends with status 1 and says why on stderr.
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("another run is sending the reports"), std::string::npos) << second.err;
  EXPECT_EQ(Uploads(peer), 3u);
  std::set<std::string> sent;
  for (const std::string& line : Lines(first.out)) sent.insert(line);
  EXPECT_EQ(sent, (std::set<std::string>{"sent twice0 id n3", "sent twice1 id n2", "sent twice2 id n1"}));
  // --delete-sent: nothing kept, not even a sent/ folder.
  EXPECT_TRUE(Files(reports_).empty());
  EXPECT_FALSE(fs::exists(reports_ / "sent"));
}

TEST_F(PendingTest, OldAndOverQuotaReportsAreMovedAside) {
  // max-age is in days: 50 keeps a 40-day report, and 2 expires a 3-day one. The default expires
  // 40 days but keeps 3 days. Each report is about 3015 bytes with its text, so 6100 fits two and
  // 3100 fits one, and the oldest go first.
  const long day = 24 * 3600;
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> expired;
  } cases[] = {
      {{}, {"ancient"}},
      {{"--max-age", "50"}, {}},
      {{"--max-age", "2"}, {"ancient", "older"}},
      // Two 3000-byte dumps with their texts fit under 6100 bytes; the oldest of three goes.
      {{"--max-age", "50", "--max-bytes", "6100"}, {"ancient"}},
      {{"--max-bytes", "6100"}, {"ancient"}},
      {{"--max-bytes", "3100"}, {"ancient", "older"}},
  };
  // A closed host means nothing is sent, so only expiry moves files.
  std::string down = ClosedHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    fs::remove_all(reports_);
    fs::create_directories(reports_);
    MakeReport("ancient", 40 * day, 3000);
    MakeReport("older", 3 * day, 3000);
    MakeReport("recent", 3600, 3000);
    testchild::Outcome r = Pending(down, c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const std::string name : {"ancient", "older", "recent"}) {
      bool expired = c.expired.count(name) > 0;
      fs::path where = expired ? reports_ / "expired" : reports_;
      EXPECT_EQ(testchild::Slurp(where / (name + ".dmp")), contents_[name]) << name;
      EXPECT_TRUE(fs::exists(where / (name + ".txt"))) << name;
      // The dump stays in the reports folder exactly when the report did not expire.
      EXPECT_NE(fs::exists(reports_ / (name + ".dmp")), expired) << name;
      bool saidSo = r.out.find("expired " + name + ": ") != std::string::npos;
      EXPECT_EQ(saidSo, expired) << r.out;
    }
  }
  // A bad limit is a usage error.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--max-age", "0"}, {"--max-age", "x"},
                                       {"--max-bytes", "-1"}, {"--max-bytes"}, {"--frobnicate"}}) {
    // Every bad or unknown option ends with status 2 and a usage message on stderr.
    testchild::Outcome r = Pending(down, bad);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(bad);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

TEST_F(PendingTest, ReportsThatMustNotBeSentNowAreLeftAlone) {
  // An age of 0 counts as still being written, even though both files exist.
  MakeReport("fresh", 0);           // just renamed into place
  MakeReport("open", 600);          // its writer still holds the text
  MakeReport("marked", 600);        // accepted by the dialog, not yet tidied
  std::ofstream(reports_ / "halfway.dmp") << "MDMP";  // no text yet
  Age("halfway.dmp", 600);
  // The marker makes the run treat the report as already accepted. It is moved to sent/ without an
  // upload, taking its id from the marker.
  std::ofstream(reports_ / "marked.sent") << "sent 2026-12-12T10:00:00Z\nid earlier1\nanswer {}\n";
  // Holding the text open for writing marks the report as still being written.
  int writer = ::open((reports_ / "open.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  testpeer::RawPeer peer([](const testpeer::Request&) { return testpeer::Answer(200, kAccepted); });
  testchild::Outcome r = Pending("127.0.0.1:" + std::to_string(peer.Port()));
  ::close(writer);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Not even a time request is made: none of these reports needs the network.
  EXPECT_EQ(peer.Connections(), 0);
  std::set<std::string> lines;
  for (const std::string& line : Lines(r.out)) lines.insert(line);
  EXPECT_EQ(lines, (std::set<std::string>{"kept fresh: still being written", "kept open: still being written",
                                          "kept halfway: incomplete (no .txt yet)",
                                          "sent marked id earlier1 (sent earlier)"}));
  EXPECT_EQ(Files(reports_), (std::set<std::string>{"fresh.dmp", "fresh.txt", "open.dmp", "open.txt", "halfway.dmp",
                                                     "sent/marked.dmp", "sent/marked.txt", "sent/marked.sent"}));
}

// The report dialog may be sending one of these reports: a run waits for a later turn.
TEST_F(PendingTest, NothingIsSentWhileAnotherBugpostRuns) {
  MakeReport("shown", 600);
  testpeer::RawPeer peer([](const testpeer::Request&) { return testpeer::Answer(200, kAccepted); });
  // Uses the same runtime folder that Pending gives the child, so the child finds this mutex
  // already held.
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"VorpinBugpost");
  ASSERT_NE(mutex, nullptr);
  ASSERT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
  testchild::Outcome r = Pending("127.0.0.1:" + std::to_string(peer.Port()));
  // The mutex is closed only after the run has ended, so it is held for the whole first run.
  CloseHandle(mutex);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("another bugpost is running"), std::string::npos) << r.err;
  EXPECT_EQ(peer.Connections(), 0);
  EXPECT_EQ(Files(reports_), (std::set<std::string>{"shown.dmp", "shown.txt"}));
  // Once it has ended, the report goes.
  r = Pending("127.0.0.1:" + std::to_string(peer.Port()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // With the mutex gone, the same report is sent on the next run.
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{"sent shown id ID"});
}

// The base is 900 · 2^(attempts − 1), capped at 86400, less jitter × 10%. Attempts of 0 count as
// 1, and jitter above 1 counts as 1. For example, attempts 3 with jitter 0.5 gives 3600 − 180.
TEST(PendingState, BackoffDoublesFromAQuarterHourToADay) {
  const struct {
    int attempts;
    double jitter;
    long long seconds;
  } cases[] = {
      {1, 0, 15 * 60},      {1, 1, 15 * 60 - 90},  {2, 0, 30 * 60},      {3, 0.5, 60 * 60 - 180},
      {7, 0, 16 * 3600},    {8, 0, 24 * 3600},     {9, 0, 24 * 3600},    {1000, 1, 24 * 3600 - 8640},
      {0, 0, 15 * 60},      {1, 7, 15 * 60 - 90},
  };
  for (const auto& c : cases) EXPECT_EQ(BackoffSeconds(c.attempts, c.jitter), c.seconds) << c.attempts << " " << c.jitter;
}

TEST(PendingState, WrittenStateReadsBackAndGarbageReadsFresh) {
  fs::path dir = testservice::Scratch("pending_state");
  std::string path = (dir / "r.pending").string();
  // A newline in the last message reads back as a space.
  ASSERT_TRUE(WritePendingState(path, {3, 1765000000, "HTTP 500\nsecond line"}));
  PendingState back = ReadPendingState(path);
  EXPECT_EQ(back.attempts, 3);
  EXPECT_EQ(back.next, 1765000000);
  EXPECT_EQ(back.last, "HTTP 500 second line");
  // Empty text, values that are not numbers, negative values and bytes that are not text all read
  // back as a fresh state.
  for (const char* garbage : {"", "attempts\nnext soon\n", "attempts -4\nnext -100\n", "\xff\xfe"}) {
    std::ofstream(path, std::ios::trunc) << garbage;
    PendingState fresh = ReadPendingState(path);
    EXPECT_EQ(fresh.attempts, 0) << garbage;
    EXPECT_EQ(fresh.next, 0) << garbage;
  }
  EXPECT_EQ(ReadPendingState((dir / "missing").string()).attempts, 0);
  // No temporary left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
  // Exactly one file: writing the state leaves no temporary file beside it.
  EXPECT_EQ(files, 1u);
}

}  // namespace
