// Requests whose shape is hostile: encoded bodies, deep parameter blocks, oversized headers, and
// clients past their per-address limits. Each is refused in the service's JSON shape.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/UploadChecks.h"
#include "tests/service/RawSocket.h"
#include "tests/service/UploadRequests.h"

using namespace testservice;

namespace {

std::string MultipartBody(const Upload& u, const std::string& boundary) {
  std::string body;
  for (const testhttp::Part& p : u.parts) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
    if (!p.filename.empty()) body += "; filename=\"" + p.filename + "\"";
    body += "\r\nContent-Type: " + p.contentType + "\r\n\r\n" + p.content + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

std::string Gzip(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// `depth` nested arrays where file_1's value belongs.
std::string DeepParams(std::size_t depth) {
  return "{\"file_1\":" + std::string(depth, '[') + std::string(depth, ']') + ", \"file_2\":\"x.txt\"}";
}

}  // namespace

TEST(RequestShape, EncodedBodiesAreRefusedNotInflated) {
  RunningService service("shape_encoding");
  ASSERT_TRUE(service.Started()) << service.Why();
  Upload u = GoodUpload("zip", std::string(4 << 20, '\0'), "t");
  std::string body = MultipartBody(u, "b0undary");
  struct Case {
    std::string encoding;
    std::string body;
    long status;
  } cases[] = {
      {"gzip", Gzip(body), 415},
      {"deflate", Gzip(body), 415},
      {"br", body, 415},
      {"gzip, identity", Gzip(body), 415},
      {"identity", body, 200},
  };
  std::size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    testhttp::Request r;
    r.method = "POST";
    r.url = "http://" + service.Host() + kUploadPath + u.signature;
    r.body = c.body;
    r.contentType = "multipart/form-data; boundary=b0undary";
    r.headers = {"Content-Encoding: " + c.encoding};
    testhttp::Answer a = testhttp::Send(r);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(ParseJson(a.body)["errno"].asInt(), c.status) << a.body;
    stored += c.status == 200;
    EXPECT_EQ(List("http://" + service.Host()).size(), stored);
    EXPECT_EQ(service.TempFiles(), 0u);
  }
  Json::Value list = List("http://" + service.Host());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["file_1_size"].asInt64(), 4 << 20);
}

TEST(RequestShape, DeepParamsAreRefusedNotThrown) {
  RunningService service("shape_deep");
  ASSERT_TRUE(service.Started()) << service.Why();
  for (std::size_t depth : {65u, 1001u, 100000u}) {
    SCOPED_TRACE(depth);
    std::string params = DeepParams(depth);
    std::string why;
    std::optional<ParamsNames> names;
    EXPECT_NO_THROW(names = CheckParams(params, why));
    EXPECT_FALSE(names);
    EXPECT_FALSE(why.empty());

    Upload u{MakeSignature(params, Now()),
             {{"params", params, "", "form/data"},
              {"file_1", "d", "x.dmp", "applicationx/octet-stream"},
              {"file_2", "t", "x.txt", "text/plain"}}};
    testhttp::Answer a = Send(service, u);
    EXPECT_EQ(a.status, 400) << a.body;
    EXPECT_EQ(ParseJson(a.body)["errno"].asInt(), 400) << a.body;
  }
  // A block as the sender writes it, nested one level, still passes.
  std::string why;
  EXPECT_TRUE(CheckParams(MakeParamsBlock("crash"), why)) << why;
}

TEST(RequestShape, HeadersOverTheLimitAre431) {
  RunningService service("shape_headers");
  ASSERT_TRUE(service.Started()) << service.Why();
  std::string many;
  for (int i = 0; i < 150; ++i) many += "X-" + std::to_string(i) + ": a\r\n";
  struct Case {
    const char* what;
    std::string headers;
    bool json;  // past the per-connection memory bound the library answers by itself
  } cases[] = {
      {"150 small headers", many, true},
      {"one 40 KiB header", "X-Big: " + std::string(40 << 10, 'a') + "\r\n", true},
      {"one 1 MiB header", "X-Big: " + std::string(1 << 20, 'a') + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = ConnectFrom("127.0.0.1", service.Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /getTime.php HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n");
    std::string answer = ReceiveAll(fd, 5);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer.substr(0, 300);
    if (c.json) {
      EXPECT_EQ(ParseJson(answer.substr(answer.find("\r\n\r\n") + 4))["errno"].asInt(), 431) << answer;
    }
  }
  // A request just within the limits is served.
  std::string fits;
  for (int i = 0; i < 90; ++i) fits += "X-" + std::to_string(i) + ": " + std::string(300, 'a') + "\r\n";
  int fd = ConnectFrom("127.0.0.1", service.Port());
  SendAll(fd, "GET /getTime.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + fits + "\r\n");
  EXPECT_EQ(ReceiveAll(fd, 5).rfind("HTTP/1.1 200 ", 0), 0u);
  ::close(fd);
}

TEST(RequestShape, ClientsPastTheirLimitsGet429WithRetryAfter) {
  RunningService service("shape_limits", 2ull << 30, [](ServiceOptions& o) {
    o.perAddressRate = 1;
    o.perAddressBurst = 3;
    o.perAddressConnections = 2;
  });
  ASSERT_TRUE(service.Started()) << service.Why();
  auto timeFrom = [&](const std::string& source) {
    testhttp::Request r;
    r.url = "http://" + service.Host() + "/getTime.php";
    r.sourceAddress = source;
    return testhttp::Send(r);
  };
  // A burst of three, then the rate applies to this address only. The bucket is empty only when
  // all four come within a second; on a loaded machine a fresh address tries again.
  std::string address;
  testhttp::Answer refused;
  for (int attempt = 0; attempt < 5; ++attempt) {
    address = "127.0.0." + std::to_string(10 + attempt);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(timeFrom(address).status, 200) << i;
    refused = timeFrom(address);
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900)) break;
  }
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(ParseJson(refused.body)["errno"].asInt(), 429) << refused.body;
  int retryAfter = std::atoi(refused.Header("retry-after").c_str());
  EXPECT_GE(retryAfter, 1);
  EXPECT_LE(retryAfter, 2);
  EXPECT_EQ(timeFrom("127.0.0.6").status, 200);
  std::this_thread::sleep_for(std::chrono::seconds(retryAfter));
  EXPECT_EQ(timeFrom(address).status, 200) << "admitted again after Retry-After";

  // Two idle connections are this address's share; a third gets 429 on its request.
  int held[2] = {ConnectFrom("127.0.0.7", service.Port()), ConnectFrom("127.0.0.7", service.Port())};
  std::this_thread::sleep_for(std::chrono::seconds(1));  // time to accept them, even when busy
  testhttp::Answer crowded = timeFrom("127.0.0.7");
  EXPECT_EQ(crowded.status, 429);
  EXPECT_FALSE(crowded.Header("retry-after").empty());
  for (int fd : held) ::close(fd);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(timeFrom("127.0.0.7").status, 200);
}
