// Stands in for jsoncpp's own assertions.h when the library is compiled into the windowless
// sender. The library's macros format every message through std::ostringstream, and so link the
// whole C++ locale and stream machinery into the program (about half of its code) for messages
// that are all plain strings. These throw the same Json::LogicError with the same text.
#ifndef JSON_ASSERTIONS_H_INCLUDED
#define JSON_ASSERTIONS_H_INCLUDED

#include <clocale>
#include <cstdlib>
#include <json/config.h>
#include <limits>
#include <locale.h>
#include <string>

#define JSON_ASSERT(condition)                                \
  do {                                                        \
    if (!(condition)) Json::throwLogicError("assert json failed"); \
  } while (0)

#define JSON_FAIL_MESSAGE(message)   \
  do {                               \
    Json::throwLogicError(message);  \
    abort();                         \
  } while (0)

#define JSON_ASSERT_MESSAGE(condition, message) \
  do {                                          \
    if (!(condition)) JSON_FAIL_MESSAGE(message); \
  } while (0)

namespace Json {
// What reading a double through a std::istringstream in the classic locale gives: the whole
// text must convert, and a value beyond the range of double is refused. The reader's number
// parsing is patched to call this (report/CMakeLists.txt).
inline bool DecodeDoubleText(const String& text, double& value) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr) || text.empty()) return false;
  char* end = nullptr;
  const double v = strtod_l(text.c_str(), &end, c);
  if (end != text.c_str() + text.size()) return false;
  if (v == std::numeric_limits<double>::infinity() || v == -std::numeric_limits<double>::infinity()) return false;
  value = v;
  return true;
}
}  // namespace Json

#endif
