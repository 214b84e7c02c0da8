// The text conversions on any bytes, read as narrow text and as 16-bit units: what decodes
// encodes back to the same bytes, and the OEM form of a path survives its wide form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "util/TextConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string narrow(reinterpret_cast<const char*>(data), size);
  bool ok = false;
  const std::u16string wide = Utf8ToWide(narrow, &ok);
  if (ok) FUZZ_CHECK(WideToUtf8(wide) == narrow);
  else FUZZ_CHECK(wide.empty());
  bool ansiOk = false;
  const std::string ansi = Utf8ToAnsi(narrow, &ansiOk);
  FUZZ_CHECK(ansiOk == ok);
  const std::string oem = narrow.substr(0, narrow.find('\0'));
  FUZZ_CHECK(ansi == (ok ? oem : std::string()));
  if (ok) FUZZ_CHECK(WideToOem(OemToWide(oem)) == oem);
  (void)OemToUtf8(narrow);

  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  const std::string utf8 = WideToUtf8(units);
  bool back = false;
  const std::u16string again = Utf8ToWide(utf8, &back);
  bool lone = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) ++i;
    else if (u >= 0xD800 && u < 0xE000) lone = true;
  }
  // A lone surrogate is encoded as it stands, which strict decoding refuses; all else returns.
  if (!lone) FUZZ_CHECK(back && again == units);
  (void)WideToOem(units);
  return 0;
}
