// service_load HOST:PORT MODE CLIENTS SECONDS [ADMIN_TOKEN]: drives bugpost-service from CLIENTS
// threads, each on one kept-alive connection, for SECONDS (and at most 200,000 requests), and
// prints requests/s with p50/p99 latency. MODE "time" asks GET /getTime.php; MODE "upload" sends
// signed reports of 1 KiB + 1 KiB, each different, and then, given the admin token, pages through
// the listing to show that every answered report is indexed.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/ReportRequest.h"
#include "report/Signature.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps every byte with no cap and returns the full count, so libcurl never aborts a transfer from
// here.
std::size_t Collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Each call sets every option it relies on, because one handle is reused across requests to keep
// the connection alive; returns the HTTP status, or 0 when the transfer itself failed.
long Perform(CURL* c, const std::string& url, std::string& body, curl_mime* mime, curl_slist* headers = nullptr) {
  body.clear();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  // A null list clears headers left from an earlier call on the same handle.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (mime) {
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
  } else {
    // Turns a handle that last posted back into a GET.
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  long status = 0;
  if (curl_easy_perform(c) != CURLE_OK) return 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Number of rows the listing shows, paging 1000 at a time.
long CountIndexed(const std::string& base, const std::string& token) {
  CURL* c = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());
  long count = 0;
  std::string after, body;
  // Cursor paging: each request asks for rows after the last id seen, at most 10,000 pages of
  // 1000.
  for (int page = 0; page < 10000; ++page) {
    std::string url = base + "/reports?limit=1000" + (after.empty() ? "" : "&after=" + after);
    if (Perform(c, url, body, nullptr, headers) != 200) {
      // A page not answered 200 makes the count -1, which can never equal the answered total.
      count = -1;
      break;
    }
    long onPage = 0;
    std::size_t at = 0, last = std::string::npos;
    // Counts "id":" openings; last ends at the start of the final id's value, so a page ending
    // with {"id":"abc"} makes after "abc".
    while ((at = body.find("\"id\":\"", at)) != std::string::npos) {
      last = at += 6;
      ++onPage;
    }
    if (onPage == 0) break;
    count += onPage;
    after = body.substr(last, body.find('"', last) - last);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: service_load HOST:PORT time|upload CLIENTS SECONDS [ADMIN_TOKEN]\n");
    return 2;
  }
  const std::string base = std::string("http://") + argv[1];
  const std::string mode = argv[2];
  const int clients = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  const std::string token = argc > 5 ? argv[5] : "";
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::string serverTime;
  {
    // The server time is fetched once and signs every upload; if this request fails it stays empty
    // and signing goes on with it.
    CURL* c = curl_easy_init();
    Perform(c, base + "/getTime.php", serverTime, nullptr);
    curl_easy_cleanup(c);
  }
  constexpr long kMaxRequests = 200000;
  std::atomic<long> issued{0}, ok{0}, failed{0};
  std::mutex mutex;
  std::vector<double> latencies;
  // SECONDS may be fractional: 2.5 gives a deadline 2500 ms away.
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  const auto start = Clock::now();

  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&, t] {
      CURL* c = curl_easy_init();
      std::vector<double> mine;
      std::string body;
      // issued is shared, so all clients together stop at 200,000 requests; it is only incremented
      // while the deadline has not passed.
      for (long i = 0; Clock::now() < deadline && issued++ < kMaxRequests; ++i) {
        curl_mime* mime = nullptr;
        std::string url = base + "/getTime.php";
        if (mode == "upload") {
          // Names such as "load-3-17" are unique per thread and loop, and overwrite the start of
          // both payloads so that no two reports match.
          std::string name = "load-" + std::to_string(t) + "-" + std::to_string(i);
          std::string params = MakeParamsBlock(name);
          url = base + "/resty/v1.0.0/driver/ostrel/uploadBugFile/" + MakeSignature(params, serverTime);
          std::string dump(1024, 'd'), text(1024, 't');
          dump.replace(0, name.size(), name);
          text.replace(0, name.size(), name);
          mime = curl_mime_init(c);
          const std::string* contents[] = {&params, &dump, &text};
          const char* names[] = {"params", "file_1", "file_2"};
          const char* types[] = {"form/data", "applicationx/octet-stream", "text/plain"};
          for (int p = 0; p < 3; ++p) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, names[p]);
            curl_mime_data(part, contents[p]->data(), contents[p]->size());
            curl_mime_type(part, types[p]);
            // Only the file parts get a filename, such as "load-3-17.dmp", so they are sent as
            // file uploads.
            if (p > 0) curl_mime_filename(part, (name + (p == 1 ? ".dmp" : ".txt")).c_str());
          }
        }
        auto before = Clock::now();
        long status = Perform(c, url, body, mime);
        // Latency covers the transfer alone, not building the form.
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        curl_mime_free(mime);
        (status == 200 ? ok : failed)++;
      }
      curl_easy_cleanup(c);
      // Each thread merges its samples once, at its end, under the mutex.
      std::lock_guard<std::mutex> lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(latencies.begin(), latencies.end());
  auto quantile = [&](double q) {
    // Index floor(q * n) capped at n - 1: with 1000 samples p99 is element 990 and p50 element
    // 500.
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
  };
  std::printf("%-7s %d clients: %ld ok, %ld failed in %.2f s: %.0f/s, p50 %.2f ms, p99 %.2f ms\n", mode.c_str(),
              clients, ok.load(), failed.load(), elapsed, ok / elapsed, quantile(0.50), quantile(0.99));
  if (mode == "upload" && !token.empty()) {
    long indexed = CountIndexed(base, token);
    std::printf("upload  answered %ld, indexed %ld%s\n", ok.load(), indexed, indexed == ok ? "" : "  MISMATCH");
    // The listing must show exactly as many reports as were answered 200.
    if (indexed != ok) return 1;
  }
  curl_global_cleanup();
  // Any request not answered 200 makes the exit status 1.
  return failed > 0 ? 1 : 0;
}
