// bugpost-send BASE: sends the crash report BASE.dmp + BASE.txt once, without a window.
// Standard output: "accepted" or "refused" (after libcurl's two start-up lines). Standard error:
// the progress, and why nothing was sent. Exit status: 0 accepted, 1 not accepted (or another
// bugpost instance holds the report lock), 2 usage error or missing report.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "app/ReportSource.h"
#include "app/SendReportThread.h"
#include "app/Startup.h"
#include "cli/ProgressMeter.h"
#include "platform/win32/kernel/handle.h"
#include "platform/win32/kernel/thread.h"

namespace {

// What the worker reads of us. Everything here runs on the worker's thread; the main thread
// only reads the result once that thread has ended.
class SenderSource : public ReportSource, public UploadCallback {
 public:
  explicit SenderSource(std::string basePath) : basePath_(std::move(basePath)) {}
  std::string BasePath() const override { return basePath_; }
  UploadCallback& Callback() override { return *this; }
  void ReportResult(bool accepted) override {
    accepted_ = accepted;
    reported_ = true;
  }
  void OnStart() override {}
  void OnFinish(bool, int) override {}
  void OnProgress(double total, double now) override { meter_.Update(total, now); }

  bool Accepted() const { return reported_ && accepted_; }
  void FinishProgress() { meter_.Finish(); }

 private:
  std::string basePath_;
  ProgressMeter meter_{stderr, ::isatty(STDERR_FILENO) == 1};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> reported_{false};
};

int Usage() {
  std::fprintf(stderr, "usage: bugpost-send BASE   (sends BASE.dmp and BASE.txt)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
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

  SenderSource source(decision.basePath);
  HANDLE worker = CreateThread(nullptr, 0, SendReportThread, static_cast<ReportSource*>(&source), 0, nullptr);
  if (!worker) {
    std::fprintf(stderr, "bugpost-send: cannot start the upload\n");
    return 1;
  }
  // The HTTP client's time-outs bound the attempt, so this wait ends.
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  source.FinishProgress();

  bool accepted = source.Accepted();
  std::printf("%s\n", accepted ? "accepted" : "refused");
  std::fflush(stdout);
  return accepted ? 0 : 1;
}
