// The real bugpost-service killed with SIGKILL at each step of a store, then started again on the
// same data: an answered report is there with both files, an unanswered one leaves nothing behind.
// Also two services sharing one PostgreSQL index and one data folder.
#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "report/ReportRequest.h"
#include "report/Signature.h"
#include "tests/service/HttpTestClient.h"
#include "tests/service/PostgresServer.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/StoreFiles.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

const char kToken[] = "crash-test-admin-token";

using testservice::Entries;
using testservice::ReadFile;
using testservice::Sha256Hex;

Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  r->parse(text.data(), text.data() + text.size(), &v, nullptr);
  return v;
}

// One service process on a data folder; optionally told to stop itself at a step of a store.
class Child {
 public:
  Child(const fs::path& dir, const std::string& index, const std::string& pauseAt, const std::string& tag)
      : out_(dir / ("stdout-" + tag)), err_(dir / ("stderr-" + tag)) {
    std::ofstream(dir / "token") << kToken << "\n";
    std::vector<std::string> args = {BUGPOST_SERVICE_EXE, "--listen", "127.0.0.1:0", "--data",
                                     (dir / "data").string(), "--admin-token-file", (dir / "token").string(),
                                     "--per-ip-rate", "0"};
    if (!index.empty()) args.insert(args.end(), {"--index", index});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("BUGPOST_SERVICE_TEST_PAUSE=", 0) != 0) env.push_back(*e);
    if (!pauseAt.empty()) env.push_back("BUGPOST_SERVICE_TEST_PAUSE=" + pauseAt);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 200 && pid_ > 0 && port_ == 0; ++i) {
      std::ifstream out(out_);
      std::string line;
      if (std::getline(out, line) && line.rfind("listening on ", 0) == 0)
        port_ = std::stoi(line.substr(line.rfind(':') + 1));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Child() { Kill(); }

  int Port() const { return port_; }
  std::string Err() const { return ReadFile(err_); }
  // Waits (bounded) until the process has stopped itself at its pause step.
  bool WaitStopped() {
    for (int i = 0; i < 400; ++i) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (r == pid_ && WIFSTOPPED(status)) return true;
      if (r == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Report {
  std::string params, signature, dump, text;
};

Report MakeReport(const std::string& name, std::size_t dumpBytes) {
  Report r;
  r.params = MakeParamsBlock(name);
  r.signature = MakeSignature(r.params, testservice::Now());
  for (std::size_t i = 0; i < dumpBytes; ++i) r.dump += static_cast<char>((i * 131 + name.size()) & 0xff);
  r.text = "report " + name + "\r\n";
  return r;
}

testhttp::Answer Upload(int port, const Report& r) {
  testhttp::Request q;
  q.method = "POST";
  q.url = "http://127.0.0.1:" + std::to_string(port) + "/resty/v1.0.0/driver/ostrel/uploadBugFile/" + r.signature;
  q.parts = {{"params", r.params, "", "form/data"},
             {"file_1", r.dump, "crash.dmp", "applicationx/octet-stream"},
             {"file_2", r.text, "crash.txt", "text/plain"}};
  q.timeoutSeconds = 30;
  return testhttp::Send(q);
}

Json::Value Listing(int port) {
  auto a = testhttp::Get("http://127.0.0.1:" + std::to_string(port) + "/reports",
                         {std::string("Authorization: Bearer ") + kToken});
  EXPECT_EQ(a.status, 200) << a.body;
  return ParseJson(a.body);
}

std::string IndexUrl(bool postgres) {
  if (!postgres) return {};
  return testservice::PostgresServer::Shared().NewDatabase();
}

class StoreCrash : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(StoreCrash, KilledAtAStepKeepsAnsweredAndDropsUnanswered) {
  auto [step, postgres] = GetParam();
  if (postgres && !testservice::PostgresServer::Shared().Up())
    GTEST_SKIP() << testservice::PostgresServer::Shared().Why();
  fs::path dir = testservice::Scratch(std::string("crash_") + step + (postgres ? "_pg" : "_sqlite"));
  std::string index = IndexUrl(postgres);
  // Large enough that the body is still travelling when the server stops mid-way.
  Report report = MakeReport("crash", 4 << 20);

  testhttp::Answer first;
  {
    Child doomed(dir, index, step, "1");
    ASSERT_GT(doomed.Port(), 0) << doomed.Err();
    auto pending = std::async(std::launch::async, [&] { return Upload(doomed.Port(), report); });
    ASSERT_TRUE(doomed.WaitStopped()) << "never reached " << step << ": " << doomed.Err();
    doomed.Kill();
    first = pending.get();
  }
  std::string at = step;
  bool answered = at == "after-answer";
  bool committed = answered || at == "after-commit";
  if (answered) {
    EXPECT_EQ(first.status, 200) << first.body;
  } else {
    EXPECT_NE(first.code, CURLE_OK) << "no answer before the kill: " << first.status << " " << first.body;
  }

  Child again(dir, index, "", "2");
  ASSERT_GT(again.Port(), 0) << again.Err();
  EXPECT_EQ(Entries(dir / "data" / "tmp"), 0u) << "no staging survives a restart";
  Json::Value list = Listing(again.Port());
  ASSERT_EQ(list.size(), committed ? 1u : 0u);
  EXPECT_EQ(Entries(dir / "data" / "reports"), list.size()) << "no folder without its row, no row without its folder";
  std::string sweep = again.Err();
  EXPECT_NE(sweep.find(std::string("start-up sweep removed ") + (at == "mid-body" ? "1" : "0") + " unfinished uploads"),
            std::string::npos)
      << sweep;
  EXPECT_NE(sweep.find(std::string(" and ") + (at == "after-files" ? "1" : "0") +
                       " report folders without an index row"),
            std::string::npos)
      << sweep;

  if (committed) {
    std::string id = list[0]["id"].asString();
    if (answered) {
      EXPECT_EQ(ParseJson(first.body)["result"]["id"].asString(), id);
    }
    EXPECT_EQ(list[0]["file_1_sha256"].asString(), Sha256Hex(report.dump));
    EXPECT_EQ(list[0]["file_2_sha256"].asString(), Sha256Hex(report.text));
    EXPECT_EQ(ReadFile(dir / "data" / "reports" / id / "report.dmp"), report.dump);
    EXPECT_EQ(ReadFile(dir / "data" / "reports" / id / "report.txt"), report.text);
    // Stored already, so the same request again stores nothing new.
    EXPECT_EQ(Upload(again.Port(), report).status, 409);
  } else {
    testhttp::Answer retry = Upload(again.Port(), report);
    EXPECT_EQ(retry.status, 200) << retry.body;
    EXPECT_EQ(Listing(again.Port()).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreCrash,
                         ::testing::Combine(::testing::Values("mid-body", "after-files", "after-commit", "after-answer"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name + (std::get<1>(info.param) ? "Postgres" : "Sqlite");
                         });

TEST(SharedIndex, TwoServicesOnOnePostgresAndOneFolder) {
  auto& server = testservice::PostgresServer::Shared();
  if (!server.Up()) GTEST_SKIP() << server.Why();
  fs::path dir = testservice::Scratch("shared_index");
  std::string index = server.NewDatabase();
  Child a(dir, index, "", "a"), b(dir, index, "", "b");
  ASSERT_GT(a.Port(), 0) << a.Err();
  ASSERT_GT(b.Port(), 0) << b.Err();

  Report one = MakeReport("one", 1024), two = MakeReport("two", 2048);
  EXPECT_EQ(Upload(a.Port(), one).status, 200);
  EXPECT_EQ(Upload(b.Port(), one).status, 409) << "a replay is refused by the other instance too";
  EXPECT_EQ(Upload(b.Port(), two).status, 200);
  Json::Value fromA = Listing(a.Port()), fromB = Listing(b.Port());
  ASSERT_EQ(fromA.size(), 2u);
  EXPECT_EQ(fromA, fromB);
  EXPECT_EQ(fromA[0]["file_1_sha256"].asString(), Sha256Hex(one.dump));
  EXPECT_EQ(fromA[1]["file_1_sha256"].asString(), Sha256Hex(two.dump));
  // Each serves the other's files.
  auto file = testhttp::Get("http://127.0.0.1:" + std::to_string(a.Port()) + "/reports/" +
                                fromA[1]["id"].asString() + "/report.dmp",
                            {std::string("Authorization: Bearer ") + kToken});
  EXPECT_EQ(file.body, two.dump);
  // A restarted instance must not sweep what the running one has.
  b.Kill();
  Child b2(dir, index, "", "b2");
  ASSERT_GT(b2.Port(), 0) << b2.Err();
  EXPECT_EQ(Listing(b2.Port()).size(), 2u);
  EXPECT_EQ(Entries(dir / "data" / "reports"), 2u);
}

}  // namespace
