// BMP and ICO bytes, as resources and files deliver them; both readers see every input. A
// decoded image has the size it claims, and a BMP written from it reads back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/check.h"
#include "platform/win32/gdi/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy: the readers must not lean on bytes past the end.
  auto bytes = std::make_unique<std::uint8_t[]>(size);
  std::copy(data, data + size, bytes.get());
  std::span<const std::uint8_t> in(bytes.get(), size);

  std::vector<bp::gdi::IconImage> icons;
  if (bp::gdi::DecodeIco(in, &icons))
    for (const auto& icon : icons) {
      FUZZ_CHECK(icon.width > 0 && icon.height > 0);
      FUZZ_CHECK(icon.argb.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
    }

  bp::gdi::Surface s;
  if (!bp::gdi::DecodeBmp(in, &s)) return 0;
  FUZZ_CHECK(s.width > 0 && s.height > 0);
  FUZZ_CHECK(s.pixels.size() == static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  const std::vector<std::uint8_t> again = bp::gdi::EncodeBmp24(s);
  bp::gdi::Surface t;
  FUZZ_CHECK(bp::gdi::DecodeBmp(again, &t));
  FUZZ_CHECK(t.width == s.width && t.height == s.height && t.pixels == s.pixels);
  return 0;
}
