// The reading side of the service, for the vendor's administrator only: GET /reports (paged),
// GET /reports/ID and GET /reports/ID/report.dmp|report.txt, behind a bearer token. Without a
// configured token every such path answers 404, as if it did not exist. Any server thread.
#pragma once
#include <string>

#include "service/HttpReply.h"
#include "service/ReportStore.h"

class AdminApi {
 public:
  static constexpr std::size_t kDefaultPage = 100;
  static constexpr std::size_t kMaxPage = 1000;

  // `token` empty: reading is off.
  AdminApi(ReportStore& store, std::string token);

  static bool IsAdminPath(const std::string& path);
  // `authorization` is the request's Authorization header or null; `after` and `limit` the query
  // arguments or null.
  HttpReply Handle(const std::string& path, const char* authorization, const char* after, const char* limit);

 private:
  bool Authorized(const char* authorization) const;

  ReportStore& store_;
  std::string tokenDigest_;  // compared as digests, so neither content nor length leaks by timing
};

// Reads the token from its file (surrounding white space dropped); false with `why` when the
// file is unreadable or holds no token.
bool LoadAdminToken(const std::string& path, std::string& token, std::string& why);
