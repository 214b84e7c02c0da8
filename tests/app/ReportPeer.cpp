/*
 * Puts a single process-wide loopback peer between the program under test and a BugService started
 * in this process, and points the program's host variable at the peer. Every request the peer
 * receives passes through Answer, which counts answers in progress, and then MakeAnswer.
 * MakeAnswer serves scripted times for GETs, holds POSTs while Hold is in effect, returns a
 * scripted upload answer, or otherwise forwards the request to the service. The scripting calls
 * share mutex_ with the peer's answering threads. Reset marks where Requests starts counting, and
 * Quiesce lets held answers finish before a test moves on.
 */
#include "tests/app/ReportPeer.h"

#include "tests/service/HttpTestClient.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// The folder is removed and recreated, so a folder left by an earlier process with the same pid is
// wiped.
fs::path Scratch(const std::string& name) {
  const char* root = std::getenv("BUGPOST_ARTIFACTS");
  // One folder per process: ctest runs several of these test processes at once.
  fs::path dir = fs::absolute(fs::path(root && *root ? root : ".") / "app" / ("peer-" + std::to_string(getpid())) / name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
}  // namespace

// The peer is built on the first call. If the constructor throws, the exception reaches the
// caller, and the next call tries to build it again.
ReportPeer& ReportPeer::Get() {
  static ReportPeer peer;
  return peer;
}

ReportPeer::ReportPeer() {
  dataDir_ = Scratch("service").string();
  ServiceOptions options;
  options.dataDir = dataDir_;
  // Service log lines are dropped.
  options.log = [](const std::string&) {};
  service_ = std::make_unique<BugService>(options);
  std::string why;
  // A service that fails to start throws with its own reason, so no peer is built on top of it.
  if (!service_->Start(why)) throw std::runtime_error("service: " + why);
  peer_ = std::make_unique<testpeer::RawPeer>([this](const testpeer::Request& r) { return Answer(r); });

  // Keep the data folder of the first send out of the real home, and point the program here.
  fs::path home = Scratch("home");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  // The program is sent to the peer's port, not the service's, so every request goes through
  // MakeAnswer.
  setenv("MOBI_VORPINAPI_NET_HOST", ("127.0.0.1:" + std::to_string(peer_->Port())).c_str(), 1);
}

// Passing nullopt clears the script, and uploads are forwarded to the service again.
void ReportPeer::ScriptUpload(std::optional<std::string> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploadAnswer_ = std::move(answer);
}

// Restarts the sequence from its first time.
void ReportPeer::ScriptTimes(std::vector<std::string> times) {
  std::lock_guard<std::mutex> lock(mutex_);
  times_ = std::move(times);
  nextTime_ = 0;
}

void ReportPeer::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

// The mutex is released before notifying, so a woken POST can take it at once.
void ReportPeer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

// The peer's full list is copied outside mutex_, and the requests seen before the last Reset are
// then skipped. The min keeps begin() in range if the list is shorter than first_.
std::vector<testpeer::Request> ReportPeer::Requests() {
  std::vector<testpeer::Request> all = peer_->Requests();
  std::lock_guard<std::mutex> lock(mutex_);
  return {all.begin() + static_cast<long>(std::min(first_, all.size())), all.end()};
}

void ReportPeer::Reset() {
  std::size_t seen = peer_->Requests().size();
  std::lock_guard<std::mutex> lock(mutex_);
  first_ = seen;
  uploadAnswer_.reset();
  times_.clear();
  nextTime_ = 0;
  held_ = false;
}

// Releases any held POSTs, then waits at most 30 s for answering_ to reach zero. It returns either
// way.
void ReportPeer::Quiesce() {
  Release();
  std::unique_lock<std::mutex> lock(mutex_);
  quiet_.wait_for(lock, std::chrono::seconds(30), [this] { return answering_ == 0; });
}

// answering_ covers the whole of MakeAnswer, including forwarding, so Quiesce also waits for
// requests still at the service. The notify comes after the mutex is released.
std::optional<std::string> ReportPeer::Answer(const testpeer::Request& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++answering_;
  }
  std::optional<std::string> answer = MakeAnswer(request);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --answering_;
  }
  quiet_.notify_all();
  return answer;
}

std::optional<std::string> ReportPeer::MakeAnswer(const testpeer::Request& request) {
  std::optional<std::string> scripted;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (request.method == "GET" && !times_.empty()) {
      // Times are served in order and the last one repeats. With {"a","b"}, GETs get a, b, b, b.
      std::string t = times_[std::min(nextTime_, times_.size() - 1)];
      ++nextTime_;
      return testpeer::Answer(200, t);
    }
    if (request.method == "POST") {
      // Bounded, so a test that forgets to release cannot hang the suite.
      released_.wait_for(lock, std::chrono::seconds(20), [this] { return !held_; });
      scripted = uploadAnswer_;
    }
  }
  // Forwarding happens outside the lock, so scripting calls and other requests are not blocked
  // while the service answers.
  if (scripted) return scripted;

  testhttp::Request forward;
  forward.method = request.method;
  // The request target keeps its path and query and is appended to the service's own URL.
  forward.url = "http://127.0.0.1:" + std::to_string(service_->Port()) + request.target;
  auto type = request.headers.find("content-type");
  forward.contentType = type == request.headers.end() ? "" : type->second;
  forward.body = request.body;
  testhttp::Answer result = testhttp::Send(forward);
  // A transport failure becomes 502 with an empty body. Otherwise only the service's status and
  // body are passed back.
  if (result.code != CURLE_OK) return testpeer::Answer(502, "");
  return testpeer::Answer(static_cast<int>(result.status), result.body);
}
