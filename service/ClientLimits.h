// Per-address admission: how many connections one client address may hold open and how fast it
// may send requests (a token bucket). Thread-safe; called from the server's threads, never blocks
// beyond a short lock.
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class ClientLimits {
 public:
  // perAddressConnections 0: no connection limit; requestsPerSecond 0: no rate limit.
  // A client may send a burst of `burst` requests before the rate applies.
  ClientLimits(unsigned perAddressConnections, double requestsPerSecond, double burst);

  void Opened(const std::string& address);
  void Closed(const std::string& address);

  // 0 when the request may go on; otherwise the whole seconds after which a retry would be
  // admitted (for Retry-After).
  int Admit(const std::string& address);

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    unsigned connections = 0;
    double tokens = 0;
    Clock::time_point refilled;
  };
  void Refill(Client& client, Clock::time_point now) const;
  void Prune(Clock::time_point now);

  const unsigned maxConnections_;
  const double rate_;
  const double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Client> clients_;
};
