// bugpost-send BASE: sends the crash report BASE.dmp + BASE.txt once, without a window.
// Standard output: "accepted" or "refused" (after libcurl's two start-up lines). Standard error:
// the progress, and why nothing was sent. Exit status: 0 accepted, 1 not accepted (or another
// bugpost instance holds the report lock), 2 usage error or missing report.
//
// bugpost-send --pending DIR [--delete-sent] [--max-age DAYS] [--max-bytes BYTES]: sends the
// reports kept in DIR (see PendingRun.h). Exit status: 0 nothing left pending, 1 something
// left, 2 usage error or unusable DIR.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/Startup.h"
#include "cli/PendingRun.h"
#include "cli/SendOnce.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bugpost-send BASE   (sends BASE.dmp and BASE.txt)\n"
               "       bugpost-send --pending DIR [--delete-sent] [--max-age DAYS] [--max-bytes BYTES]\n");
  return 2;
}

bool ParseCount(const char* text, unsigned long long max, unsigned long long& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0' && value <= max;
}

int Pending(int argc, char** argv) {
  PendingOptions options;
  options.now = std::time(nullptr);
  // Lets the tests move the clock instead of waiting for a back-off to run out.
  if (const char* now = std::getenv("BUGPOST_SEND_TEST_NOW")) {
    unsigned long long t = 0;
    if (ParseCount(now, 1ull << 40, t)) options.now = static_cast<std::time_t>(t);
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    unsigned long long n = 0;
    if (arg == "--pending" && i + 1 < argc && options.dir.empty()) {
      options.dir = argv[++i];
    } else if (arg == "--delete-sent") {
      options.deleteSent = true;
    } else if (arg == "--max-age" && ParseCount(i + 1 < argc ? argv[i + 1] : nullptr, 36500, n) && n > 0) {
      options.maxAgeDays = static_cast<int>(n);
      ++i;
    } else if (arg == "--max-bytes" && ParseCount(i + 1 < argc ? argv[i + 1] : nullptr, ~0ull, n)) {
      options.maxBytes = n;
      ++i;
    } else {
      return Usage();
    }
  }
  if (options.dir.empty()) return Usage();
  while (options.dir.size() > 1 && options.dir.back() == '/') options.dir.pop_back();
  return RunPending(options, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--pending") return Pending(argc, argv);
  }
  if (argc != 2 || argv[1][0] == '\0') return Usage();

  StartupDecision decision = DecideStartup();
  switch (decision.outcome) {
    case StartupOutcome::AnotherInstance:
      std::fprintf(stderr, "bugpost-send: another bugpost is running; the report was not sent\n");
      return 1;
    case StartupOutcome::EmptyBasePath:
      return Usage();
    case StartupOutcome::MissingDump:
      std::fprintf(stderr, "bugpost-send: cannot read %s.dmp\n", decision.basePath.c_str());
      return 2;
    case StartupOutcome::MissingText:
      std::fprintf(stderr, "bugpost-send: cannot read %s.txt\n", decision.basePath.c_str());
      return 2;
    case StartupOutcome::Run:
      break;
  }

  bool accepted = SendOnce(decision.basePath, true).accepted;
  std::printf("%s\n", accepted ? "accepted" : "refused");
  std::fflush(stdout);
  return accepted ? 0 : 1;
}
