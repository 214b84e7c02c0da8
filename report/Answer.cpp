/*
 * Decides from the service's raw reply whether a report was accepted, and extracts the report id.
 * The reply goes through Utf8ToAnsi, is parsed with jsoncpp and walked down errno, result and
 * data, using lookups that never add members. Any conversion or parse failure, wrong type or
 * exception gives 0 or an empty id. AnswerReportId runs its own parse only after IsAnswerAccepted
 * has returned 1.
 */
#include "report/Answer.h"

#include <json/json.h>

#include <string>

#include "util/TextConversion.h"

namespace {

// isInt() also holds for 200.0; only a number written as an integer counts.
bool IsInteger200(const Json::Value& value) {
  if (value.type() == Json::intValue) return value.asLargestInt() == 200;
  if (value.type() == Json::uintValue) return value.asLargestUInt() == 200;
  return false;
}

}  // namespace

int IsAnswerAccepted(std::string_view answer) {
  try {
    bool valid = false;
    std::string text = Utf8ToAnsi(answer, &valid);
    if (!valid || text.empty()) return 0;
    Json::Reader reader;
    Json::Value root;
    if (!reader.parse(text, root)) return 0;
    if (!root.isObject()) return 0;
    // Value::find with an explicit key range only reads; unlike operator[], it never inserts a
    // null member.
    const Json::Value* errnoValue = root.find("errno", "errno" + 5);
    if (errnoValue == nullptr || !IsInteger200(*errnoValue)) return 0;
    const Json::Value* result = root.find("result", "result" + 6);
    if (result == nullptr || !result->isObject()) return 0;
    const Json::Value* data = result->find("data", "data" + 4);
    if (data == nullptr || !data->isString()) return 0;
    return data->asString() == "ok" ? 1 : 0;
  } catch (...) {
    // jsoncpp throws past its nesting limit; memory can run out. Neither is acceptance.
    return 0;
  }
}

std::string AnswerReportId(std::string_view answer) {
  if (IsAnswerAccepted(answer) != 1) return {};
  try {
    Json::Reader reader;
    Json::Value root;
    if (!reader.parse(std::string(answer), root)) return {};
    const Json::Value* id = root["result"].find("id", "id" + 2);
    if (id == nullptr || !id->isString()) return {};
    std::string text = id->asString();
    // An id is kept only at 1 to 64 characters, each one from the allowed set; "a.b-1" passes,
    // while "a/b" or a 65-character id gives an empty string.
    if (text.empty() || text.size() > 64) return {};
    for (char c : text) {
      bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
      if (!safe) return {};
    }
    return text;
  } catch (...) {
    return {};
  }
}
