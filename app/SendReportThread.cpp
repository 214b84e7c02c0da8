#include "app/SendReportThread.h"

#include <memory>
#include <string>
#include <vector>

#include <ctime>

#include "Common/NetworkUtilities.h"
#include "app/ReportSource.h"
#include "app/SentMarker.h"
#include "config/ServiceHosts.h"
#include "report/Answer.h"
#include "report/ReportRequest.h"
#include "report/Signature.h"

namespace {

// Steps 2 to 9 of an attempt; `callback` is held by the caller throughout.
void RunAttempt(const std::string& basePath, const std::shared_ptr<UploadCallback>& callback, SendOutcome& outcome) {
  std::string reportName = MakeReportName(basePath);
  if (reportName.empty()) return;
  std::string params = MakeParamsBlock(reportName);

  // An empty server time (the request failed) does not stop the attempt.
  std::string serverTime = NetworkUtilities::HTTPGet(ServiceHosts::Instance().GetTimeUrl());
  std::string signature = MakeSignature(params, serverTime);
  std::u16string url = MakeUploadUrl(ServiceHosts::Instance().UploadBugFileUrl(), signature);

  ReportPaths paths = MakeReportPaths(basePath);
  std::vector<FormField> fields = {
      {ContentsFormData, "params", params},
      {FileOctetStream, "file_1", paths.dumpPath},
      {FileTextPlain, "file_2", paths.textPath},
  };

  NetworkUtilities::HttpStatus status;
  {
    std::weak_ptr<UploadCallback> weak = callback;
    outcome.answer = NetworkUtilities::HTTPPostMultipart(url, fields, weak, &status);
  }
  outcome.httpStatus = status.code;
  outcome.retryAfterSeconds = status.retryAfterSeconds;
  outcome.accepted = IsAnswerAccepted(outcome.answer) == 1;
  // Whoever sent it, an accepted report is marked so that a later run of the pending sender
  // does not send it again. A marker that cannot be written does not undo the acceptance.
  if (outcome.accepted) WriteSentMarker(basePath, outcome.answer, std::time(nullptr));
}

}  // namespace

DWORD WINAPI SendReportThread(LPVOID parameter) {
  auto* source = static_cast<ReportSource*>(parameter);
  SendOutcome outcome;
  std::shared_ptr<UploadCallback> callback;
  // Any exception (allocation, a library, a conversion) ends the attempt as a failure; the
  // result is still delivered exactly once.
  try {
    // The source belongs to its owner: this handle's release does nothing.
    callback = std::shared_ptr<UploadCallback>(&source->Callback(), [](UploadCallback*) {});
    RunAttempt(source->BasePath(), callback, outcome);
  } catch (...) {
    outcome.accepted = false;
  }
  try {
    source->ReportOutcome(outcome);
  } catch (...) {
  }
  try {
    source->ReportResult(outcome.accepted);
  } catch (...) {
  }
  callback.reset();
  return outcome.accepted ? 1 : 0;
}
