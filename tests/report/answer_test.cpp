/*
 * These tests fix what IsAnswerAccepted and AnswerReportId from report/Answer.h return for a
 * server's answer text. The cases expect 1 only when the text is a JSON object whose errno is
 * exactly the integer 200 and whose result is an object with data exactly the string "ok".
 * Strings, floats, exponents, out-of-range or boolean errno values, other spellings of data,
 * non-object roots, truncated text, invalid UTF-8 and deep nesting all expect 0. AnswerReportId is
 * expected to return result.id only when the same answer is accepted and the id is a short,
 * nonempty string of plain characters; otherwise it returns an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/Answer.h"

namespace {

using namespace std::string_literals;

// Extra members, escaped or raw UTF-8 in other fields, and whitespace between tokens are still
// accepted. By contrast "200", 200.0, 2e2 and a value far past 64 bits must not be coerced into
// 200.
TEST(Answer, AcceptanceCases) {
  const std::pair<std::string, int> cases[] = {
      {R"({"errno":200,"result":{"data":"ok"}})", 1},
      {R"({"msg":"\u53d1\u9001","errno":200,"result":{"data":"ok","id":7},"x":[1]})", 1},
      {"{\"errno\":200,\"msg\":\"\xE6\x88\x90\xE5\x8A\x9F\",\"result\":{\"data\":\"ok\"}}", 1},
      {" \n{ \"errno\" : 200 , \"result\" : { \"data\" : \"ok\" } }\n", 1},
      {R"({"errno":"200","result":{"data":"ok"}})", 0},
      {R"({"errno":200.0,"result":{"data":"ok"}})", 0},
      {R"({"errno":2e2,"result":{"data":"ok"}})", 0},
      {R"({"errno":201,"result":{"data":"ok"}})", 0},
      {R"({"errno":-200,"result":{"data":"ok"}})", 0},
      {R"({"errno":18446744073709551615,"result":{"data":"ok"}})", 0},
      {R"({"errno":true,"result":{"data":"ok"}})", 0},
      {R"({"result":{"data":"ok"}})", 0},
      {R"({"errno":200,"result":{"data":"OK"}})", 0},
      {R"({"errno":200,"result":{"data":"ok "}})", 0},
      {R"({"errno":200,"result":{"data":"ok\u0000"}})", 0},
      {R"({"errno":200,"result":{"data":1}})", 0},
      {R"({"errno":200,"result":{"Data":"ok"}})", 0},
      {R"({"errno":200,"result":"ok"})", 0},
      {R"({"errno":200,"result":["ok"]})", 0},
      {R"({"errno":200,"result":null})", 0},
      {R"({"errno":200})", 0},
      {R"({"errno":200,"data":"ok"})", 0},
      {"null", 0},
      {R"([{"errno":200,"result":{"data":"ok"}}])", 0},
      {"200", 0},
      {R"("ok")", 0},
      {"true", 0},
      {"OK", 0},
      {"", 0},
      {"<html><body><h1>502 Bad Gateway</h1></body></html>", 0},
      {R"({"errno":200,"result":{"data":"ok")", 0},  // cut short
  };
  // The answer text is streamed after a mismatch so the failing case is named in the output.
  for (const auto& [answer, accepted] : cases) EXPECT_EQ(IsAnswerAccepted(answer), accepted) << answer;
}

TEST(Answer, InvalidUtf8IsRefused) {
  EXPECT_EQ(IsAnswerAccepted("{\"errno\":200,\"result\":{\"data\":\"ok\"},\"m\":\"\xFF\"}"), 0);
  EXPECT_EQ(IsAnswerAccepted("{\"errno\":200,\"result\":{\"data\":\"ok\"},\"m\":\"\xC0\xAF\"}"), 0);
  EXPECT_EQ(IsAnswerAccepted("{\"errno\":200,\"result\":{\"data\":\"ok\"}}\xE4\xB8"), 0);
}

// The s suffix keeps the embedded NUL in the string. The first text passes because everything
// after the NUL is ignored; the second fails because cutting at the NUL leaves an unfinished
// object.
TEST(Answer, TextStopsAtTheFirstNul) {
  EXPECT_EQ(IsAnswerAccepted("{\"errno\":200,\"result\":{\"data\":\"ok\"}}\0garbage"s), 1);
  EXPECT_EQ(IsAnswerAccepted("{\"errno\":200,\0\"result\":{\"data\":\"ok\"}}"s), 0);
}

// Five thousand levels of arrays or objects are expected to yield 0, whether they stand alone or
// sit inside an otherwise acceptable answer, with no exception escaping the call.
TEST(Answer, DeepNestingGivesZeroWithoutThrowing) {
  std::string arrays = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_EQ(IsAnswerAccepted(arrays), 0);
  std::string deep = R"({"errno":200,"result":{"data":"ok"},"x":)" + arrays + "}";
  EXPECT_EQ(IsAnswerAccepted(deep), 0);
  std::string objects;
  for (int i = 0; i < 5000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(5000, '}');
  EXPECT_EQ(IsAnswerAccepted(objects), 0);
}

}  // namespace

// "20261212-a1_b.c" shows that digits, letters, '-', '_' and '.' pass. An id of 65 characters is
// refused, so the length limit lies below 65. A numeric id, an empty id, a '/', an escape
// character or errno 500 each give "".
TEST(Answer, ReportIdOnlyWhenAcceptedAndSafe) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"errno":200,"result":{"data":"ok","id":"20261212-a1_b.c"}})", "20261212-a1_b.c"},
      {R"({"errno":200,"result":{"data":"ok"}})", ""},
      {R"({"errno":200,"result":{"data":"ok","id":7}})", ""},
      {R"({"errno":200,"result":{"data":"ok","id":""}})", ""},
      {R"({"errno":200,"result":{"data":"ok","id":"a/b"}})", ""},
      {R"({"errno":200,"result":{"data":"ok","id":"\u001b[2J"}})", ""},
      {R"({"errno":200,"result":{"data":"ok","id":")" + std::string(65, 'x') + R"("}})", ""},
      {R"({"errno":500,"result":{"data":"ok","id":"abc"}})", ""},
      {"not json", ""},
  };
  for (const auto& [answer, id] : cases) EXPECT_EQ(AnswerReportId(answer), id) << answer;
}
