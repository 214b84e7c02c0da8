// The service's answer body: accepted or not, never a throw or a crash, and the same verdict
// twice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "report/Answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const int verdict = IsAnswerAccepted(answer);
  FUZZ_CHECK(verdict == 0 || verdict == 1);
  FUZZ_CHECK(IsAnswerAccepted(answer) == verdict);
  return 0;
}
