#include "cli/PendingState.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/AtomicFile.h"
#include "app/SentMarker.h"

namespace {
constexpr long long kFirstBackoff = 15 * 60;
constexpr long long kLongestBackoff = 24 * 60 * 60;
}  // namespace

PendingState ReadPendingState(const std::string& path) {
  PendingState state;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "attempts") {
      long long n = 0;
      if (fields >> n) state.attempts = static_cast<int>(std::clamp<long long>(n, 0, 1000000));
    } else if (key == "next") {
      long long t = 0;
      if (fields >> t) state.next = static_cast<std::time_t>(std::max<long long>(t, 0));
    } else if (key == "last") {
      state.last = line.size() > 5 ? line.substr(5) : "";
    }
  }
  return state;
}

bool WritePendingState(const std::string& path, const PendingState& state) {
  std::string last = state.last;
  std::replace(last.begin(), last.end(), '\n', ' ');
  return WriteFileAtomically(path, "attempts " + std::to_string(state.attempts) + "\nnext " +
                                       std::to_string(static_cast<long long>(state.next)) + " " +
                                       UtcTimeText(state.next) + "\nlast " + last + "\n");
}

long long BackoffSeconds(int attempts, double jitter) {
  long long delay = kFirstBackoff;
  for (int i = 1; i < attempts && delay < kLongestBackoff; ++i) delay *= 2;
  delay = std::min(delay, kLongestBackoff);
  return delay - static_cast<long long>(std::clamp(jitter, 0.0, 1.0) * static_cast<double>(delay / 10));
}
