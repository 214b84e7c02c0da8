// One answer of the service, and handing it to the server library. Server threads only.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Json {
class Value;
}
struct MHD_Connection;

struct HttpReply {
  unsigned status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When >= 0, the answer is this open file of `fileSize` bytes instead of `body`; the server
  // library closes it once sent.
  int fileFd = -1;
  std::uint64_t fileSize = 0;
  std::string refusal;  // the reason of a refusal, for the log
};

// {"errno":STATUS,"error":REASON}: every refusal has this shape, whatever refused it.
HttpReply JsonRefusal(unsigned status, const std::string& reason);
HttpReply JsonReply(const Json::Value& value);
std::string CompactJson(const Json::Value& value);

// False when the library would not take the answer (the connection is then closed).
bool QueueReply(MHD_Connection* connection, HttpReply reply);
