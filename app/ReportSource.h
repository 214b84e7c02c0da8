// What one upload attempt reads of whoever asked for it (the report dialog, or the windowless
// sender) and where it reports back. Base path and callback are fixed before the worker starts;
// the source stays valid until the worker's thread has ended. The worker calls all of them on
// its own thread.
#pragma once
#include <string>

#include "Common/NetworkCallback.h"

// What the service answered to the upload, for a caller that keeps reports for later.
struct SendOutcome {
  bool accepted = false;
  long httpStatus = 0;               // 0: no answer (unreachable, cut off, or never sent)
  long long retryAfterSeconds = -1;  // the answer's Retry-After; -1 without one
  std::string answer;                // the upload's body; empty when it failed
};

class ReportSource {
 public:
  virtual ~ReportSource() = default;
  // The report base path, narrow text in the OEM code page.
  virtual std::string BasePath() const = 0;
  // Receives OnStart, OnProgress and OnFinish of the upload.
  virtual UploadCallback& Callback() = 0;
  // The attempt's result, exactly once, as the worker's last call on the source: true when the
  // service accepted the report.
  virtual void ReportResult(bool accepted) = 0;
  // The same attempt in full, just before ReportResult. Only a caller that needs more than
  // "accepted or not" overrides it.
  virtual void ReportOutcome(const SendOutcome&) {}
};
