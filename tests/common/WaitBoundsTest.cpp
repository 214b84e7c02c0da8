// The waits a user bears with the program's own time-outs, not the shortened test ones: against
// a peer that accepts and never answers, the time request ends after about 10 s and an upload
// that moves nothing after about 30 s. Slow by nature, so the plain tree alone runs them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Common/NetworkUtilities.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RawPeer.h"

using testpeer::RawPeer;

namespace {

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

double SecondsOf(const std::function<void()>& action) {
  auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NoCallback : public UploadCallback {
 public:
  void OnStart() override {}
  void OnProgress(double, double) override {}
  void OnFinish(bool, int code) override { finished = code; }
  int finished = -1;
};

}  // namespace

TEST(WaitBounds, TimeRequestToASilentPeerEndsAfterTenSeconds) {
  testlog::LogCapture log("wait_get");
  RawPeer peer([](const testpeer::Request&) { return std::nullopt; });
  std::string answer = "unset";
  double seconds = SecondsOf([&] { answer = NetworkUtilities::HTTPGet(Wide(peer.Url("/getTime.php"))); });
  EXPECT_EQ(answer, "");
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 13.0);
}

TEST(WaitBounds, UploadThatMovesNothingEndsAfterThirtySeconds) {
  testlog::LogCapture log("wait_post");
  RawPeer peer([](const testpeer::Request&) { return std::nullopt; });
  auto callback = std::make_shared<NoCallback>();
  std::string answer = "unset";
  double seconds = SecondsOf([&] {
    answer = NetworkUtilities::HTTPPostMultipart(Wide(peer.Url("/upload")), {{ContentsFormData, "params", "{}"}},
                                                 callback);
  });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(callback->finished, 28);  // CURLE_OPERATION_TIMEDOUT
  // libcurl judges the speed over a moving window of a few seconds, so the bytes sent at the start
  // keep it above 1 byte/s for a while: 30 s of silence ends the upload a few seconds after 30.
  EXPECT_GE(seconds, 29.5);
  EXPECT_LT(seconds, 42.0);
}
