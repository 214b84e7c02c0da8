// Dialog template text, as an embedded resource delivers it (a NUL ends it). The parser either
// refuses with a reason or gives a template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/win32/user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bp::user::DialogTemplate t;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool ok = bp::user::ParseDialogTemplate(text, &t, &error);
  FUZZ_CHECK(ok == error.empty());
  return 0;
}
