// The service over HTTPS with a certificate made for the test: a report travels, and a client
// that does not trust the certificate gets nothing through.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/service/ServiceProcess.h"
#include "tests/service/UploadRequests.h"

using namespace testservice;

namespace {

// A self-signed certificate for 127.0.0.1 and its key, made by the openssl tool.
bool MakeCertificate(const std::filesystem::path& dir) {
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                        (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

TEST(Tls, AReportTravelsOverHttpsWithATrustedCertificate) {
  auto keys = Scratch("tls_keys");
  ASSERT_TRUE(MakeCertificate(keys));
  ServiceProcess service("tls_service",
                         {"--tls-cert", (keys / "cert.pem").string(), "--tls-key", (keys / "key.pem").string()});
  ASSERT_TRUE(service.Started()) << service.Why();
  std::string https = service.Base("https");
  std::string ca = (keys / "cert.pem").string();

  testhttp::Request time;
  time.url = https + "/getTime.php";
  time.caFile = ca;
  testhttp::Answer answer = testhttp::Send(time);
  ASSERT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
  EXPECT_EQ(answer.status, 200);
  std::string serverTime = answer.body;

  std::string dump(300000, 'm');
  testhttp::Request upload;
  upload.caFile = ca;
  answer = Send(https, GoodUpload("crash", dump, "text", serverTime), upload);
  EXPECT_EQ(answer.status, 200) << answer.body;

  testhttp::Request list;
  list.url = https + "/reports";
  list.caFile = ca;
  list.headers = {AdminHeader()};
  Json::Value reports = ParseJson(testhttp::Send(list).body);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["file_1_sha256"].asString(), Sha256Hex(dump));

  // Verification stays on: without the certificate the client refuses the peer, and plain
  // HTTP gets no HTTP answer from the TLS port.
  time.caFile.clear();
  EXPECT_EQ(testhttp::Send(time).code, CURLE_PEER_FAILED_VERIFICATION);
  testhttp::Answer plain = testhttp::Get(service.Base("http") + "/getTime.php");
  EXPECT_NE(plain.status, 200);
}

TEST(Tls, RefusesToStartWithAnUnusableKeyPair) {
  auto keys = Scratch("tls_bad_keys");
  ASSERT_TRUE(MakeCertificate(keys));
  std::ofstream(keys / "junk.pem") << "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n";
  for (const std::vector<std::string>& flags : std::vector<std::vector<std::string>>{
           {"--tls-cert", (keys / "cert.pem").string(), "--tls-key", (keys / "junk.pem").string()},
           {"--tls-cert", (keys / "cert.pem").string(), "--tls-key", (keys / "missing.pem").string()},
           {"--tls-cert", (keys / "cert.pem").string()}}) {
    ServiceProcess service("tls_bad_service", flags);
    EXPECT_FALSE(service.Started()) << flags.back();
  }
}
