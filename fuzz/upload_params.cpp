// The service's checks of what a client sends: the parameter block and the signature. An
// accepted block names NAME.dmp and NAME.txt for one safe NAME; a parsed signature keeps its
// digits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "service/UploadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (auto names = CheckParams(text, why)) {
    FUZZ_CHECK(IsSafeClientName(names->reportName));
    FUZZ_CHECK(names->file1 == names->reportName + ".dmp");
    FUZZ_CHECK(names->file2 == names->reportName + ".txt");
  } else {
    FUZZ_CHECK(!why.empty());
  }
  if (auto sig = ParseSignature(text)) {
    FUZZ_CHECK(!sig->timeText.empty() && sig->timeText.size() <= 18);
    FUZZ_CHECK(text.compare(0, sig->timeText.size(), sig->timeText) == 0);
    FUZZ_CHECK(sig->seconds >= 0);
  }
  return 0;
}
