// Dialog template text, as an embedded resource delivers it (a NUL ends it). The parser either
// refuses with a reason or gives a template; the length of the text never runs past the NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/win32/user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // c_str() adds the NUL
  const std::size_t length = bp::user::DialogTemplateLength(text.c_str());
  FUZZ_CHECK(length <= size);
  bp::user::DialogTemplate t;
  std::string error;
  const bool ok = bp::user::ParseDialogTemplate(std::string_view(text.data(), length), &t, &error);
  FUZZ_CHECK(ok == error.empty());
  return 0;
}
