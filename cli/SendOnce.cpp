#include "cli/SendOnce.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "app/SendReportThread.h"
#include "cli/ProgressMeter.h"

namespace {

// What the worker reads of us; it runs on our own thread, so nothing here is shared.
class SenderSource : public ReportSource, public UploadCallback {
 public:
  SenderSource(std::string basePath, bool showProgress) : basePath_(std::move(basePath)), show_(showProgress) {}
  std::string BasePath() const override { return basePath_; }
  UploadCallback& Callback() override { return *this; }
  void ReportOutcome(const SendOutcome& outcome) override { outcome_ = outcome; }
  void ReportResult(bool) override {}
  void OnStart() override {}
  void OnFinish(bool, int) override {}
  void OnProgress(double total, double now) override {
    if (show_) meter_.Update(total, now);
  }

  const SendOutcome& Outcome() const { return outcome_; }
  void FinishProgress() { meter_.Finish(); }

 private:
  std::string basePath_;
  bool show_;
  ProgressMeter meter_{stderr, ::isatty(STDERR_FILENO) == 1};
  SendOutcome outcome_;
};

}  // namespace

SendOutcome SendOnce(const std::string& basePath, bool showProgress) {
  SenderSource source(basePath, showProgress);
  // Nothing else runs meanwhile, so the attempt runs on this thread: no second stack or malloc
  // arena. The HTTP client's time-outs bound it.
  SendReportThread(static_cast<ReportSource*>(&source));
  source.FinishProgress();
  return source.Outcome();
}
