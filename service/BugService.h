// bugpost-service: the reference bug-report service. Answers the server-time request, verifies
// and stores signed report uploads (files streamed to disk, never held in memory), and shows
// what it stored to an administrator. Built to face the open internet: requests are handled by a
// small pool of event-driven threads, so slow or stalled clients only hold a connection slot,
// never a thread; headers, bodies, connections and request rates are bounded per client.
// Start() returns once the socket listens; requests run on the server's own threads until Stop().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port, see BugService::Port
  std::string dataDir;
  std::string indexUrl;                        // "sqlite:PATH" or "postgresql://..."; empty: SQLite in dataDir
  std::uint64_t maxStoreBytes = 16ull << 30;   // stored files past this are refused with 507; 0: no limit
  std::uint64_t maxBodyBytes = 2ull << 30;     // larger request bodies are refused with 413
  std::int64_t maxClockSkewSeconds = 300;      // signed times further from our clock are refused

  unsigned threads = 4;                  // server threads, each serving many connections
  unsigned maxConnections = 1000;        // open connections in all
  unsigned perAddressConnections = 32;   // open connections of one client address; more get 429
  double perAddressRate = 20;            // requests per second of one client address; 0: no limit
  double perAddressBurst = 100;          // requests one address may send at once before the rate applies
  unsigned idleTimeoutSeconds = 30;      // a connection silent this long is closed
  std::size_t maxHeaderBytes = 32 * 1024;  // request line and headers together; more get 431
  unsigned maxHeaders = 100;               // header fields of one request; more get 431

  std::string tlsCertPem;  // both set: the service speaks HTTPS only
  std::string tlsKeyPem;
  std::string adminToken;  // empty: the report listing is off (404)

  // Receives one line per refusal and per stored report; stderr when empty.
  std::function<void(const std::string&)> log;
};

class BugService {
 public:
  explicit BugService(ServiceOptions options);
  ~BugService();
  BugService(const BugService&) = delete;
  BugService& operator=(const BugService&) = delete;

  bool Start(std::string& why);
  int Port() const;
  // Blocks the owner until RequestStop, then stops the server.
  void Wait();
  // Any thread: asks the server to stop; Wait() then returns.
  void RequestStop();
  // Owner thread: stops and waits.
  void Stop();

  // Folder that holds the stored files of report `id`.
  std::string ReportFolder(const std::string& id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
