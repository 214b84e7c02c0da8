#include "cli/PendingRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "app/AtomicFile.h"
#include "app/SentMarker.h"
#include "app/Startup.h"
#include "cli/PendingState.h"
#include "cli/ReportFolder.h"
#include "cli/SendOnce.h"
#include "platform/win32/kernel/kernel.h"

namespace {

// However long a service asks us to wait, a day at most: a wrong header must not stop a
// machine's reports for good.
constexpr long long kLongestHold = 24 * 60 * 60;

const char kLockFile[] = "/.bugpost-lock";
// When a 429 or 503 asked every sender to wait: "until SECONDS".
const char kHoldFile[] = "/.bugpost-hold";

std::time_t ReadHold(const std::string& dir) {
  std::FILE* f = std::fopen((dir + kHoldFile).c_str(), "r");
  if (!f) return 0;
  long long until = 0;
  if (std::fscanf(f, "until %lld", &until) != 1) until = 0;
  std::fclose(f);
  return static_cast<std::time_t>(until);
}

std::string DescribeFailure(const SendOutcome& outcome) {
  if (outcome.httpStatus == 0) return "no answer from the service";
  if (outcome.httpStatus >= 400) return "HTTP " + std::to_string(outcome.httpStatus);
  return "refused (HTTP " + std::to_string(outcome.httpStatus) + ")";
}

class Run {
 public:
  Run(const PendingOptions& options, std::FILE* out) : o_(options), out_(out), jitter_(std::random_device{}()) {}

  int Go() {
    std::vector<FolderReport> reports = ScanReports(o_.dir, o_.now, o_.settleSeconds);
    std::vector<FolderReport*> waiting;
    for (FolderReport& r : reports) {
      if (r.hasSentMarker) Finish(r, "sent earlier");
      // A dump whose text never came (its writer died) ages out like any report; a pair is
      // never moved while it may still be written.
      else if (!r.settled && (r.hasText || !Old(r))) Keep(r, r.hasText ? "still being written" : "incomplete (no .txt yet)");
      else if (Old(r)) Expire(r, "older than " + std::to_string(o_.maxAgeDays) + " days");
      else waiting.push_back(&r);
    }
    // Over the size limit: the oldest waiting reports go first.
    std::uint64_t total = 0;
    for (const FolderReport* r : waiting) total += r->bytes;
    std::vector<FolderReport*> sendable;
    for (FolderReport* r : waiting) {
      if (total > o_.maxBytes) {
        total -= r->bytes;
        Expire(*r, "over the folder's " + std::to_string(o_.maxBytes) + "-byte limit");
      } else {
        sendable.push_back(r);
      }
    }
    std::time_t hold = ReadHold(o_.dir);
    bool unreachable = false;
    for (FolderReport* r : sendable) {
      if (hold > o_.now) {
        Keep(*r, "the service asked to wait until " + UtcTimeText(hold));
        continue;
      }
      if (unreachable) {
        Keep(*r, "not tried, the service did not answer");
        continue;
      }
      std::string pendingPath = r->base + ".pending";
      PendingState state = r->hasPendingState ? ReadPendingState(pendingPath) : PendingState{};
      if (state.next > o_.now) {
        Keep(*r, state.last + ", attempt " + std::to_string(state.attempts) + ", next at " + UtcTimeText(state.next));
        continue;
      }
      SendOutcome outcome = SendOnce(r->base, false);
      if (outcome.accepted) {
        // The worker wrote the marker; should that have failed, write it here before moving.
        if (::access((r->base + ".sent").c_str(), F_OK) != 0) WriteSentMarker(r->base, outcome.answer, o_.now);
        Finish(*r, "");
        continue;
      }
      state.last = DescribeFailure(outcome);
      bool busy = outcome.httpStatus == 429 || outcome.httpStatus == 503;
      if (busy && outcome.retryAfterSeconds > 0) {
        hold = o_.now + std::min<long long>(outcome.retryAfterSeconds, kLongestHold);
        WriteFileAtomically(o_.dir + kHoldFile, "until " + std::to_string(static_cast<long long>(hold)) + "\n");
        state.next = hold;  // not this report's fault: its attempt count stays
        WritePendingState(pendingPath, state);
        Keep(*r, state.last + ", the service asked to wait until " + UtcTimeText(hold));
        continue;
      }
      state.attempts += 1;
      state.next = o_.now + BackoffSeconds(state.attempts, std::uniform_real_distribution<double>(0, 1)(jitter_));
      bool written = WritePendingState(pendingPath, state);
      Keep(*r, state.last + ", attempt " + std::to_string(state.attempts) +
                   (written ? ", next at " + UtcTimeText(state.next) : ", and its .pending could not be written"));
      // A service that does not answer at all will not answer the next report either.
      unreachable = outcome.httpStatus == 0;
    }
    return left_ == 0 ? 0 : 1;
  }

 private:
  bool Old(const FolderReport& r) const {
    return o_.now - r.written > static_cast<std::time_t>(o_.maxAgeDays) * 24 * 60 * 60;
  }

  void Line(const std::string& text) {
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
  }

  void Keep(const FolderReport& r, const std::string& why) {
    ++left_;
    Line("kept " + r.name + ": " + why);
  }

  void Expire(const FolderReport& r, const std::string& why) {
    std::string failure;
    if (!MoveReport(o_.dir, r, "expired", failure)) return Keep(r, "expiring failed: " + failure);
    Line("expired " + r.name + ": " + why);
  }

  // An accepted report: its marker says so; it leaves the folder.
  void Finish(const FolderReport& r, const std::string& note) {
    std::FILE* f = std::fopen((r.base + ".sent").c_str(), "r");
    std::string marker;
    if (f) {
      char chunk[512];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && marker.size() < 8192;) marker.append(chunk, n);
      std::fclose(f);
    }
    std::string failure;
    bool gone = o_.deleteSent ? DeleteReport(r, failure) : MoveReport(o_.dir, r, "sent", failure);
    std::string id = SentMarkerId(marker);
    std::string line = "sent " + r.name + (id.empty() ? "" : " id " + id) + (note.empty() ? "" : " (" + note + ")");
    if (!gone) {
      // Its marker keeps it from being sent again; only the tidying is left.
      ++left_;
      line += "; " + failure;
    }
    Line(line);
  }

  const PendingOptions& o_;
  std::FILE* out_;
  std::mt19937 jitter_;
  int left_ = 0;
};

}  // namespace

int RunPending(const PendingOptions& options, std::FILE* out, std::FILE* err) {
  struct stat st {};
  if (::stat(options.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(err, "bugpost-send: %s is not a folder\n", options.dir.c_str());
    return 2;
  }
  int lock = ::open((options.dir + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    std::fprintf(err, "bugpost-send: cannot lock %s: %s\n", options.dir.c_str(), std::strerror(errno));
    return 2;
  }
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(err, "bugpost-send: another run is sending the reports in %s\n", options.dir.c_str());
    ::close(lock);
    return 1;
  }
  // The report dialog or another sender may be sending one of these right now.
  HANDLE instance = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  if (instance != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(instance);
    ::close(lock);
    std::fprintf(err, "bugpost-send: another bugpost is running; the reports were not sent\n");
    return 1;
  }
  int status = Run(options, out).Go();
  if (instance != nullptr) CloseHandle(instance);
  ::close(lock);
  return status;
}
