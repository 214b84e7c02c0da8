/*
 * Keeps one record per client address, under one mutex, holding its open connection count and a
 * token bucket of request credits. Opened and Closed move the count. Admit checks the count, then
 * takes one token, refilling lazily from elapsed steady-clock time at rate_ up to burst_. A new
 * address starts with a full bucket. Records are dropped only by Prune, which Opened runs when it
 * adds an address.
 */
#include "service/ClientLimits.h"

#include <algorithm>
#include <cmath>

namespace {
// Past this many remembered addresses, idle ones with a full bucket are forgotten, so a scan
// from many addresses cannot grow the table without bound.
constexpr std::size_t kPruneAbove = 4096;
}  // namespace

ClientLimits::ClientLimits(unsigned perAddressConnections, double requestsPerSecond, double burst)
    : maxConnections_(perAddressConnections), rate_(requestsPerSecond), burst_(std::max(1.0, burst)) {}

void ClientLimits::Refill(Client& client, Clock::time_point now) const {
  double elapsed = std::chrono::duration<double>(now - client.refilled).count();
  client.tokens = std::min(burst_, client.tokens + elapsed * rate_);
  client.refilled = now;
}

void ClientLimits::Prune(Clock::time_point now) {
  if (clients_.size() <= kPruneAbove) return;
  for (auto it = clients_.begin(); it != clients_.end();) {
    Refill(it->second, now);
    // An unused record with a full bucket holds nothing a fresh record would not start with, so
    // dropping it changes no outcome.
    if (it->second.connections == 0 && it->second.tokens >= burst_) {
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void ClientLimits::Opened(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto now = Clock::now();
  auto [it, added] = clients_.try_emplace(address);
  if (added) {
    it->second.tokens = burst_;
    it->second.refilled = now;
    Prune(now);
  }
  ++it->second.connections;
}

void ClientLimits::Closed(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(address);
  if (it != clients_.end() && it->second.connections > 0) --it->second.connections;
}

int ClientLimits::Admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto now = Clock::now();
  auto [it, added] = clients_.try_emplace(address);
  Client& client = it->second;
  if (added) {
    client.tokens = burst_;
    client.refilled = now;
  }
  if (maxConnections_ != 0 && client.connections > maxConnections_) return 1;
  if (rate_ <= 0) return 0;
  Refill(client, now);
  if (client.tokens >= 1) {
    client.tokens -= 1;
    return 0;
  }
  // Waits for the missing part of one token, rounded up and never below 1: with 0.3 tokens at rate
  // 0.5, ceil(0.7/0.5) gives 2 seconds.
  return std::max(1, static_cast<int>(std::ceil((1 - client.tokens) / rate_)));
}
