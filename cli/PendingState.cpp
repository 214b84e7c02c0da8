/*
 * Reads and writes a report's .pending file as attempts, next and last lines, and computes the
 * back-off delay that is stored in next after a failure. Reading ignores unknown lines, and when a
 * key repeats, the later line wins.
 */
#include "cli/PendingState.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/AtomicFile.h"
#include "app/SentMarker.h"
#include "platform/win32/kernel/file.h"

namespace {
constexpr long long kFirstBackoff = 15 * 60;
constexpr long long kLongestBackoff = 24 * 60 * 60;

// The leading number of a field; false when there is none or it does not fit.
bool ReadNumber(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  // end != text rejects a field with no digits, and errno catches ERANGE, so a number too big for
  // long long is refused.
  return end != text && errno == 0;
}
}  // namespace

PendingState ReadPendingState(const std::string& path) {
  PendingState state;
  for (const std::string& line : bp::kernel::ReadSmallFilePieces(path, '\n')) {
    long long n = 0;
    if (line.rfind("attempts ", 0) == 0 && ReadNumber(line.c_str() + 9, n)) {
      state.attempts = static_cast<int>(std::clamp<long long>(n, 0, 1000000));
    } else if (line.rfind("next ", 0) == 0 && ReadNumber(line.c_str() + 5, n)) {
      state.next = static_cast<std::time_t>(std::max<long long>(n, 0));
    } else if (line.rfind("last", 0) == 0 && (line.size() == 4 || line[4] == ' ')) {
      state.last = line.size() > 5 ? line.substr(5) : "";
    }
  }
  return state;
}

bool WritePendingState(const std::string& path, const PendingState& state) {
  std::string last = state.last;
  std::replace(last.begin(), last.end(), '\n', ' ');
  // The readable time after next's number is ignored on reading, because strtoll stops at the
  // space.
  return WriteFileAtomically(path, "attempts " + std::to_string(state.attempts) + "\nnext " +
                                       std::to_string(static_cast<long long>(state.next)) + " " +
                                       UtcTimeText(state.next) + "\nlast " + last + "\n");
}

long long BackoffSeconds(int attempts, double jitter) {
  long long delay = kFirstBackoff;
  // Doubling stops at the cap, so a large attempts cannot overflow: 3 gives 3600 s, and 8 reaches
  // 115200, which is cut to 86400.
  for (int i = 1; i < attempts && delay < kLongestBackoff; ++i) delay *= 2;
  delay = std::min(delay, kLongestBackoff);
  // Example: 3600 s with jitter 0.5 loses 0.5 × 360, giving 3420.
  return delay - static_cast<long long>(std::clamp(jitter, 0.0, 1.0) * static_cast<double>(delay / 10));
}
