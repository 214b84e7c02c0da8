// Who may read what the service stored: the administrator alone, through a bearer token, in
// pages, with names shown as stored and no server paths.
#include <gtest/gtest.h>

#include "tests/service/UploadRequests.h"

using namespace testservice;

namespace {

std::string StoreOne(RunningService& service, const std::string& name, const std::string& dump) {
  testhttp::Answer a = Send(service, GoodUpload(name, dump, "text of " + name));
  return ParseJson(a.body)["result"]["id"].asString();
}

}  // namespace

TEST(ReadAccess, OnlyTheAdminTokenReads) {
  RunningService open("read_no_token", 2ull << 30, [](ServiceOptions& o) { o.adminToken.clear(); });
  RunningService guarded("read_token");
  ASSERT_TRUE(open.Started() && guarded.Started());
  std::string openId = StoreOne(open, "crash", "dump");
  std::string id = StoreOne(guarded, "crash", "dump");
  ASSERT_FALSE(openId.empty());
  ASSERT_FALSE(id.empty());

  struct Case {
    const char* what;
    RunningService* service;
    std::string path;
    std::vector<std::string> headers;
    long status;
  } cases[] = {
      {"listing off without a token", &open, "/reports", {}, 404},
      {"listing off even with a header", &open, "/reports", {AdminHeader()}, 404},
      {"record off without a token", &open, "/reports/" + openId, {AdminHeader()}, 404},
      {"file off without a token", &open, "/reports/" + openId + "/report.dmp", {AdminHeader()}, 404},
      {"no header", &guarded, "/reports", {}, 401},
      {"wrong token", &guarded, "/reports", {"Authorization: Bearer nope"}, 401},
      {"token with a tail", &guarded, "/reports", {AdminHeader() + "x"}, 401},
      {"token prefix", &guarded, "/reports", {"Authorization: Bearer test-admin"}, 401},
      {"basic scheme", &guarded, "/reports", {"Authorization: Basic " + kAdminToken}, 401},
      {"record without header", &guarded, "/reports/" + id, {}, 401},
      {"file without header", &guarded, "/reports/" + id + "/report.dmp", {}, 401},
      {"admin lists", &guarded, "/reports", {AdminHeader()}, 200},
      {"admin reads a record", &guarded, "/reports/" + id, {AdminHeader()}, 200},
      {"admin reads a file", &guarded, "/reports/" + id + "/report.txt", {AdminHeader()}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testhttp::Answer a = testhttp::Get("http://" + c.service->Host() + c.path, c.headers);
    EXPECT_EQ(a.status, c.status) << a.body;
    if (c.status != 200) {
      EXPECT_EQ(ParseJson(a.body)["errno"].asInt(), c.status) << a.body;
    }
    if (c.status == 401) {
      EXPECT_EQ(a.Header("www-authenticate"), "Bearer");
    }
  }
}

TEST(ReadAccess, PagesRecordsAndFilesWithoutServerPaths) {
  RunningService service("read_pages");
  ASSERT_TRUE(service.Started()) << service.Why();
  std::string base = "http://" + service.Host();
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(StoreOne(service, "crash" + std::to_string(i), std::string(1000 + i, 'd')));

  std::vector<std::string> seen;
  std::string after;
  for (int page = 0; page < 5 && seen.size() < ids.size(); ++page) {
    testhttp::Answer a = testhttp::Get(base + "/reports?limit=2" + (after.empty() ? "" : "&after=" + after), {AdminHeader()});
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body.find(service.Data().string()), std::string::npos) << "a server path in " << a.body;
    Json::Value list = ParseJson(a.body);
    ASSERT_LE(list.size(), 2u);
    ASSERT_GT(list.size(), 0u);
    for (const Json::Value& item : list) seen.push_back(item["id"].asString());
    after = seen.back();
  }
  EXPECT_EQ(seen, ids);
  EXPECT_EQ(List(base, "?after=" + ids.back()).size(), 0u);
  EXPECT_EQ(List(base).size(), 5u) << "default page holds all five";

  for (const char* bad : {"?limit=0", "?limit=-1", "?limit=x", "?after=20990101T000000Z-0000000000000000"}) {
    EXPECT_EQ(testhttp::Get(base + "/reports" + bad, {AdminHeader()}).status, 400) << bad;
  }

  Json::Value record = ParseJson(testhttp::Get(base + "/reports/" + ids[3], {AdminHeader()}).body);
  EXPECT_EQ(record["name"].asString(), "crash3");
  EXPECT_EQ(record["file_1_sha256"].asString(), Sha256Hex(std::string(1003, 'd')));
  EXPECT_FALSE(record.isMember("location"));
  EXPECT_EQ(testhttp::Get(base + "/reports/" + ids[3] + "/report.dmp", {AdminHeader()}).body, std::string(1003, 'd'));
  EXPECT_EQ(testhttp::Get(base + "/reports/" + ids[3] + "/report.txt", {AdminHeader()}).body, "text of crash3");
  for (const std::string& path : std::vector<std::string>{"/reports/" + ids[3] + "/params", "/reports/" + ids[3] + "/../index.sqlite",
                           "/reports/nothing-here", "/reports/..%2Findex.sqlite"}) {
    EXPECT_EQ(testhttp::Get(base + path, {AdminHeader()}).status, 404) << path;
  }
}

TEST(ReadAccess, NamesAreShownAsStoredWhateverTheBytes) {
  RunningService service("read_names");
  ASSERT_TRUE(service.Started()) << service.Why();
  struct Case {
    std::string stored;  // the report name's bytes as the client sent them
    std::string shown;   // "name" in the listing
    std::string bytes;   // "name_base64": the exact bytes, only for names that are not UTF-8
  } cases[] = {
      {"\xC3\x28", "\xEF\xBF\xBD(", "wyg="},                          // a lead byte without its continuation
      {"a\xE9" "b", "a\xEF\xBF\xBD" "b", "Yeli"},                       // Latin-1
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "wK8="},                 // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "7aCA"},  // a surrogate
      {"\xF0\x9F\x98", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "8J+Y"},  // cut short
      {"程序崩溃", "程序崩溃", ""},
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok", ""},
  };
  for (const Case& c : cases) {
    // The parameter block carries the bytes raw, as a client may send them.
    std::string params = "{\"file_1\":\"" + c.stored + ".dmp\", \"file_2\":\"" + c.stored + ".txt\"}";
    Upload u{MakeSignature(params, Now()),
             {{"params", params, "", "form/data"},
              {"file_1", "d", c.stored + ".dmp", "applicationx/octet-stream"},
              {"file_2", "t", c.stored + ".txt", "text/plain"}}};
    ASSERT_EQ(Send(service, u).status, 200) << c.shown;
  }
  Json::Value list = List("http://" + service.Host());
  ASSERT_EQ(list.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Json::Value& item = list[static_cast<int>(i)];
    SCOPED_TRACE(cases[i].shown);
    EXPECT_EQ(item["name"].asString(), cases[i].shown);
    EXPECT_EQ(item.isMember("name_base64"), !cases[i].bytes.empty());
    EXPECT_EQ(item["name_base64"].asString(), cases[i].bytes);
  }
}
