/*
 * Serves the administrator's read side of the report store: it lists reports a page at a time,
 * returns one report's record, or hands back one of its two files as an open descriptor. The
 * constructor stores a SHA-256 digest of the token, and each request's token is digested and
 * compared with it in constant time. An empty token turns every path into 404. ReportStore
 * supplies records and file paths, and RecordJson shapes each record. LoadAdminToken reads the
 * token from a file, trimmed the same way the request header is.
 */
#include "service/AdminApi.h"

#include <fcntl.h>
#include <strings.h>
#include <json/json.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "service/ByteText.h"
#include "service/Sha256.h"

namespace {

// sizeof kPrefix is 9, the length of "/reports/" including the slash, which the path slicing below
// relies on.
constexpr char kPrefix[] = "/reports";

std::string Digest(const std::string& text) {
  Sha256 sha;
  sha.Update(text.data(), text.size());
  return sha.FinishHex();
}

bool IsReportId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Json::Value RecordJson(const ReportRecord& r) {
  Json::Value item;
  item["id"] = r.id;
  item["received"] = static_cast<Json::Int64>(r.received);
  // A name that is not UTF-8 is shown with U+FFFD for each stray byte, and its exact bytes beside.
  if (IsUtf8(r.name)) {
    item["name"] = r.name;
  } else {
    item["name"] = Utf8WithReplacements(r.name);
    item["name_base64"] = Base64(r.name);
  }
  item["signature"] = r.signature;
  item["params_size"] = static_cast<Json::Int64>(r.paramsSize);
  item["file_1_size"] = static_cast<Json::Int64>(r.file1Size);
  item["file_2_size"] = static_cast<Json::Int64>(r.file2Size);
  item["file_1_sha256"] = r.file1Sha256;
  item["file_2_sha256"] = r.file2Sha256;
  return item;
}

std::string Trim(const std::string& s) {
  const char* space = " \t\r\n";
  std::size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // Example: "  abc \n" gives first 2, last 4, so substr(2, 3) is "abc". All-blank input gives
  // empty.
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

AdminApi::AdminApi(ReportStore& store, std::string token)
    : store_(store), tokenDigest_(token.empty() ? std::string() : Digest(token)) {}

bool AdminApi::IsAdminPath(const std::string& path) {
  // Matches "/reports" itself or anything under "/reports/"; "/reportsX" is not an admin path.
  return path == kPrefix || path.rfind(std::string(kPrefix) + "/", 0) == 0;
}

bool AdminApi::Authorized(const char* authorization) const {
  // The scheme is matched without regard to case, and space around the token is trimmed.
  if (!authorization || strncasecmp(authorization, "Bearer ", 7) != 0) return false;
  std::string given = Digest(Trim(authorization + 7));
  // Both sides come from Digest, so they have the same length; Handle returns early on an empty
  // stored digest, so Authorized never runs without one.
  return CRYPTO_memcmp(given.data(), tokenDigest_.data(), given.size()) == 0;
}

HttpReply AdminApi::Handle(const std::string& path, const char* authorization, const char* after, const char* limit) {
  if (tokenDigest_.empty()) return JsonRefusal(404, "not found");
  if (!Authorized(authorization)) {
    HttpReply reply = JsonRefusal(401, "admin token required");
    reply.headers.emplace_back("WWW-Authenticate", "Bearer");
    return reply;
  }

  if (path == kPrefix) {
    std::size_t count = kDefaultPage;
    if (limit) {
      char* end = nullptr;
      unsigned long long n = std::strtoull(limit, &end, 10);
      // strtoull accepts a leading '-' and wraps it to a huge value, so the sign is rejected
      // explicitly, along with empty text, trailing characters and zero. A limit of 5000 becomes
      // 1000.
      if (!*limit || *end || n == 0 || limit[0] == '-') return JsonRefusal(400, "limit must be a positive number");
      count = n > kMaxPage ? kMaxPage : static_cast<std::size_t>(n);
    }
    std::string afterId = after ? after : "";
    // A non-empty after must name a stored report; the listing then starts after it.
    if (!afterId.empty()) {
      ReportRecord ignored;
      switch (store_.Get(afterId, ignored)) {
        case ReportStore::Lookup::Found: break;
        case ReportStore::Lookup::Missing: return JsonRefusal(400, "after names no stored report");
        case ReportStore::Lookup::Failed: return JsonRefusal(500, "cannot read the index");
      }
    }
    bool ok = false;
    std::vector<ReportRecord> records = store_.List(afterId, count, ok);
    if (!ok) return JsonRefusal(500, "cannot read the index");
    Json::Value list(Json::arrayValue);
    for (const ReportRecord& r : records) list.append(RecordJson(r));
    return JsonReply(list);
  }

  // Example: "/reports/abc/report.dmp" gives rest "abc/report.dmp", id "abc" and file
  // "report.dmp". "/reports/" gives an empty id and 404.
  std::string rest = path.substr(sizeof kPrefix);  // after "/reports/"
  std::size_t slash = rest.find('/');
  std::string id = rest.substr(0, slash);
  if (!IsReportId(id)) return JsonRefusal(404, "no such report");
  ReportRecord record;
  switch (store_.Get(id, record)) {
    case ReportStore::Lookup::Found: break;
    case ReportStore::Lookup::Missing: return JsonRefusal(404, "no such report");
    case ReportStore::Lookup::Failed: return JsonRefusal(500, "cannot read the index");
  }
  if (slash == std::string::npos) return JsonReply(RecordJson(record));

  std::string file = rest.substr(slash + 1);
  // Only the two fixed names pass, so the file part can never carry its own path.
  if (file != "report.dmp" && file != "report.txt") return JsonRefusal(404, "no such file");
  std::string filePath = store_.FilePath(id, file);
  // An empty path from the store counts as a read failure. The reply carries the open descriptor
  // and its size taken from fstat.
  int fd = filePath.empty() ? -1 : ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return JsonRefusal(500, "cannot read the report");
  }
  HttpReply reply;
  reply.contentType = "application/octet-stream";
  reply.fileFd = fd;
  reply.fileSize = static_cast<std::uint64_t>(st.st_size);
  return reply;
}

bool LoadAdminToken(const std::string& path, std::string& token, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read the admin token file " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // A trailing newline in the file is dropped, as the header's token is trimmed at comparison.
  token = Trim(text.str());
  if (token.empty()) {
    why = "the admin token file " + path + " holds no token";
    return false;
  }
  return true;
}
