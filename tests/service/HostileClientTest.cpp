// The real service binary against clients that misbehave on purpose: slow drips, header
// floods and bursts. Loopback only, every wait bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/service/RawSocket.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/UploadRequests.h"

using namespace testservice;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed wall time in seconds, from a steady clock so that adjustments to the system time do not
// skew the limits checked below.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// The test fails if half-sent requests hold up other clients, or if the service frees room by
// closing them.
TEST(HostileClients, SlowDripsDoNotStarveOthers) {
  ServiceProcess service("hostile_slow", {});
  ASSERT_TRUE(service.Started()) << service.Why();
  // 64 connections from 8 addresses, each having sent one byte of a request and then nothing.
  std::vector<int> slow;
  for (int i = 0; i < 64; ++i) {
    int fd = ConnectFrom("127.0.0." + std::to_string(2 + i % 8), service.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "P"));
    slow.push_back(fd);
  }
  // The pause gives the service time to accept all 64 connections before the timed requests start.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  testhttp::Request time;
  time.url = service.Base() + "/getTime.php";
  time.timeoutSeconds = 5;
  auto start = Clock::now();
  testhttp::Answer answer = testhttp::Send(time);
  double timeSeconds = SecondsSince(start);
  EXPECT_EQ(answer.status, 200);
  // One second is well inside the five-second client timeout, so a request queued behind the drips
  // shows up as a failure rather than a slow pass.
  EXPECT_LT(timeSeconds, 1.0);

  testhttp::Request upload;
  upload.timeoutSeconds = 5;
  start = Clock::now();
  answer = Send(service.Base(), GoodUpload("crash", std::string(100000, 'd'), "t"), upload);
  double uploadSeconds = SecondsSince(start);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_LT(uploadSeconds, 1.0);

  // The drips were not cut off to make room: they still hold their connections.
  int open = 0;
  for (int fd : slow) {
    // A drip counts as held only if the socket is still open and one more byte can be written; &&
    // skips the write once the socket is found closed.
    open += StillOpen(fd) && SendAll(fd, "O");
    ::close(fd);
  }
  EXPECT_EQ(open, 64);
}

// With a two-second idle limit, a connection that goes silent partway through its body should be
// closed well before the five-second bound.
TEST(HostileClients, StalledBodyIsDroppedAfterTheIdleTimeout) {
  ServiceProcess service("hostile_stalled", {"--timeout", "2"});
  ASSERT_TRUE(service.Started()) << service.Why();
  Upload u = GoodUpload("stalled", std::string(1 << 20, 'd'), "t");
  // Content-Length announces 2000000 bytes, but only the params part, the file part's header and
  // 200000 bytes of data are sent. The upload can therefore never complete on its own; u supplies
  // only the params content and the signature.
  std::string body = "--bb\r\nContent-Disposition: form-data; name=\"params\"\r\n\r\n" + u.parts[0].content +
                     "\r\n--bb\r\nContent-Disposition: form-data; name=\"file_1\"; filename=\"stalled.dmp\"\r\n\r\n" +
                     std::string(200000, 'd');
  int fd = ConnectFrom("127.0.0.1", service.Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "POST " + std::string(kUploadPath) + u.signature +
                              " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=bb\r\n"
                              "Content-Length: 2000000\r\n\r\n" + body));
  // Counts regular files at any depth under data/tmp. It is used first to see staging begin and
  // then to see it cleared.
  auto staged = [&] {
    std::size_t n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(service.Dir() / "data" / "tmp")) n += e.is_regular_file();
    return n;
  };
  auto start = Clock::now();
  while (staged() == 0 && SecondsSince(start) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(staged(), 0u) << "the body was being stored";
  // Silence from here: the service closes the connection and drops what it staged.
  std::string answer = ReceiveAll(fd, 6);
  double closedAfter = SecondsSince(start);
  ::close(fd);
  EXPECT_LT(closedAfter, 5.0);
  // After the close, no staged file may remain and the listing must show nothing stored.
  EXPECT_EQ(staged(), 0u);
  EXPECT_EQ(List(service.Base()).size(), 0u);
  std::string log = ReadFile(service.Dir() / "stderr");
  EXPECT_NE(log.find("dropped an unfinished upload (timed out)"), std::string::npos) << log;
}

// Each header line is 9 + 990 + 2 = 1001 bytes. Eight connections each try to send up to 32 MiB,
// 256 MiB in all, so a service that buffered the headers would exceed the 100 MiB peak-RSS limit
// checked below.
TEST(HostileClients, HeaderFloodKeepsMemoryBounded) {
  ServiceProcess service("hostile_headers", {});
  ASSERT_TRUE(service.Started()) << service.Why();
  constexpr int kConnections = 8;
  constexpr std::size_t kHeaderBytes = 32u << 20;
  std::string line = "X-Flood: " + std::string(990, 'a') + "\r\n";
  std::vector<std::string> answers(kConnections);
  std::vector<std::thread> flooders;
  for (int i = 0; i < kConnections; ++i) {
    // i is captured by value. Each thread writes only its own answers[i], and join orders those
    // writes before the reads, so no lock is needed.
    flooders.emplace_back([&, i] {
      int fd = ConnectFrom("127.0.0." + std::to_string(20 + i), service.Port());
      if (fd < 0) return;
      SendAll(fd, "GET /getTime.php HTTP/1.1\r\nHost: x\r\n");
      // Stops at the first refused write: the service has answered and closed.
      for (std::size_t sent = 0; sent < kHeaderBytes && SendAll(fd, line); sent += line.size()) {
      }
      answers[i] = ReceiveAll(fd, 5);
      ::close(fd);
    });
  }
  for (std::thread& t : flooders) t.join();
  // rfind with position 0 matches only at the start, so each answer must begin with a 431 status
  // line.
  for (const std::string& a : answers) EXPECT_EQ(a.rfind("HTTP/1.1 431 ", 0), 0u) << a.substr(0, 200);
  long peakKiB = service.StatusKiB("VmHWM");
  EXPECT_GT(peakKiB, 0);
  EXPECT_LT(peakKiB, 100 * 1024) << "peak RSS " << peakKiB / 1024 << " MiB";
  // After the flood the service must still answer a plain request.
  EXPECT_EQ(testhttp::Get(service.Base() + "/getTime.php").status, 200);
}

// Two hundred uploads of 256 KiB each are run concurrently through one curl multi handle; all must
// be answered with 200 and be listed.
TEST(HostileClients, BurstOf200UploadsIsAllStored) {
  ServiceProcess service("hostile_burst", {});
  ASSERT_TRUE(service.Started()) << service.Why();
  constexpr int kUploads = 200;
  CURLM* multi = curl_multi_init();
  std::vector<testhttp::Request> requests(kUploads);
  std::vector<CURL*> handles;
  // bodies and sources are sized up front so the pointers handed to libcurl do not move. The forms
  // stay alive until the handles are cleaned up, because libcurl reads a mime post during the
  // transfer.
  std::vector<std::unique_ptr<curl_mime, decltype(&curl_mime_free)>> forms;
  std::vector<std::string> bodies(kUploads), sources(kUploads);
  for (int i = 0; i < kUploads; ++i) {
    // The file content is filled with a letter that cycles from a to z with i.
    Upload u = GoodUpload("burst" + std::to_string(i), std::string(256 * 1024, static_cast<char>('a' + i % 26)), "t");
    CURL* c = curl_easy_init();
    std::string url = service.Base() + kUploadPath + u.signature;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Ten clients per address: a burst from many machines, each within the per-address limits.
    sources[i] = "host!127.0.1." + std::to_string(1 + i / 10);
    curl_easy_setopt(c, CURLOPT_INTERFACE, sources[i].c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &testhttp::Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &bodies[i]);
    forms.emplace_back(curl_mime_init(c), &curl_mime_free);
    for (const testhttp::Part& p : u.parts) {
      curl_mimepart* part = curl_mime_addpart(forms.back().get());
      curl_mime_name(part, p.name.c_str());
      curl_mime_data(part, p.content.data(), p.content.size());
      if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, forms.back().get());
    curl_multi_add_handle(multi, c);
    handles.push_back(c);
  }
  int running = 0;
  auto start = Clock::now();
  // Drives all transfers and waits up to 100 ms per round for activity. It stops when none are
  // running or after 90 seconds.
  do {
    curl_multi_perform(multi, &running);
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  } while (running > 0 && SecondsSince(start) < 90);
  int accepted = 0;
  for (CURL* c : handles) {
    long status = 0;
    // A transfer that never got an answer leaves status at 0 and is counted as not accepted.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    accepted += status == 200;
    curl_multi_remove_handle(multi, c);
    curl_easy_cleanup(c);
  }
  curl_multi_cleanup(multi);
  EXPECT_EQ(accepted, kUploads);
  // Asks for up to 1000 entries so that all 200 uploads can appear in the listing.
  EXPECT_EQ(List(service.Base(), "?limit=1000").size(), static_cast<unsigned>(kUploads));
}
