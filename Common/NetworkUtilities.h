// The HTTP client: each call runs one libcurl transfer from start to end on the calling thread
// and blocks until it is over (bounded by the time-outs below). Any thread may call them once
// the process-wide libcurl initialisation (static, in NetworkUtilities.cpp) has run.
//
// Time-outs and limits, added to the plain option set: connecting gives up after 30 s, a transfer
// moving under 1 byte/s for 60 s is aborted, and an answer body over 1 MiB fails the request.
// A failed request returns an empty string and writes one "ERROR" line to the log.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Common/FormField.h"
#include "Common/NetworkCallback.h"

namespace NetworkUtilities {

// Plain GET; the answer body, or empty on any failure (HTTP status 400 or above included).
std::string HTTPGet(const std::u16string& url);

// What the service said besides the body: its HTTP status (0 when no answer came) and the
// seconds its Retry-After header asked for (-1 without one; an HTTP date is turned into seconds).
struct HttpStatus {
  long code = 0;
  long long retryAfterSeconds = -1;
};

// multipart/form-data POST of `fields`, in order. `callback` receives OnStart, progress and
// OnFinish on this thread while it exists; an expired reference means no connection at all.
// `status`, when given, receives the answer's status line and Retry-After, failed or not.
std::string HTTPPostMultipart(const std::u16string& url, const std::vector<FormField>& fields,
                              const std::weak_ptr<UploadCallback>& callback, HttpStatus* status = nullptr);

}  // namespace NetworkUtilities

// Growable answer buffer of one call.
struct ResponseBuffer {
  std::string bytes;
};

// CURLOPT_WRITEFUNCTION of both calls: appends to the ResponseBuffer at `buffer`. A block that
// would take the answer over kMaxAnswerBytes is refused (short count), failing the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* buffer);

inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

namespace bp {
// Test-only: shortens the connect time-out, the low-speed window and the time request's whole
// bound (seconds). Never called by the program; tests use it so that a stalled peer is quick.
void SetTransferTimeoutsForTesting(long connectSeconds, long lowSpeedSeconds, long requestSeconds);
inline constexpr long kConnectTimeoutSeconds = 30;
inline constexpr long kLowSpeedSeconds = 30;
inline constexpr long kRequestSeconds = 10;
}  // namespace bp
