// Uploads built the way the sender builds them, sent with the test client, and the admin
// listing read back. Shared by the service's test files.
#pragma once
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "report/ReportRequest.h"
#include "report/Signature.h"
#include "service/Sha256.h"
#include "tests/service/HttpTestClient.h"
#include "tests/service/ServiceFixture.h"

namespace testservice {

// The upload route; Send appends the upload's signature directly after its closing slash, so every
// upload URL ends in that signature.
inline constexpr char kUploadPath[] = "/resty/v1.0.0/driver/ostrel/uploadBugFile/";

// Reads the whole file in binary mode, so the bytes come back with no newline translation.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Sha256Hex(const std::string& bytes) {
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.FinishHex();
}

// Parse errors are collected into a local string and dropped, so a caller gets no signal that the
// text failed to parse.
inline Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  std::string errors;
  r->parse(text.data(), text.data() + text.size(), &v, &errors);
  return v;
}

// One upload is the signature that ends the URL, plus the multipart parts sent with it.
struct Upload {
  std::string signature;
  std::vector<testhttp::Part> parts;
};

// A request the service should accept.
inline Upload GoodUpload(const std::string& name, const std::string& dump, const std::string& text,
                         const std::string& time = Now()) {
  // The same params block is signed and sent as the first part, so the signature and the body
  // agree; the time argument defaults to Now(), which is evaluated on each call.
  std::string params = MakeParamsBlock(name);
  return {MakeSignature(params, time),
          {{"params", params, "", "form/data"},
           {"file_1", dump, name + ".dmp", "applicationx/octet-stream"},
           {"file_2", text, name + ".txt", "text/plain"}}};
}

// The request is taken by value so a caller can preset other fields, but method, url and parts are
// always overwritten here.
inline testhttp::Answer Send(const std::string& base, const Upload& upload, testhttp::Request request = {}) {
  request.method = "POST";
  request.url = base + kUploadPath + upload.signature;
  request.parts = upload.parts;
  return testhttp::Send(request);
}

// Builds the base URL from the running service's host and sends through the overload above.
inline testhttp::Answer Send(RunningService& service, const Upload& upload) {
  return Send("http://" + service.Host(), upload);
}

// Reads the admin listing with the admin header; query is appended as given, so it must carry its
// own leading '?'.
inline Json::Value List(const std::string& base, const std::string& query = "") {
  return ParseJson(testhttp::Get(base + "/reports" + query, {AdminHeader()}).body);
}

}  // namespace testservice
