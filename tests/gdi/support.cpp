/*
 * Test helpers over the GDI layer. Canvas owns a memory DC with its own compatible bitmap
 * selected, and reads or fills that bitmap's surface directly rather than through the DC. Dot
 * paints one logical pixel through the DC's own FillRect path. SavePng writes a surface as an
 * 8-bit RGB PNG. Surface words hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and
 * each helper converts between that and COLORREF.
 */
#include "tests/gdi/support.h"

#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace bp::test {

Canvas::Canvas(int cx, int cy, COLORREF fill) {
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(dc_, cx, cy);
  // The previously selected object is kept so the destructor can reselect it before deleting the
  // bitmap.
  old_ = SelectObject(dc_, bitmap_);
  Fill(fill);
}

Canvas::~Canvas() {
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const {
  const gdi::Surface& s = surface();
  // Coordinates outside the surface return CLR_INVALID instead of reading past the pixel vector.
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void Canvas::Fill(COLORREF c) {
  gdi::Surface& s = surface();
  // A COLORREF keeps red in its low byte, while the surface keeps it in bits 16 to 23, so the
  // channels are reordered. For example, RGB(1, 2, 3) becomes 0x010203.
  const std::uint32_t p = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (auto& px : s.pixels) px = p;
}

void Dot(HDC dc, int x, int y, COLORREF c) {
  const RECT r{x, y, x + 1, y + 1};
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

bool SavePng(const gdi::Surface& s, const std::string& name) {
  const char* dir = std::getenv("BUGPOST_ARTIFACTS");
  // With the variable unset or empty, the file lands in the current directory.
  const std::string path = (dir && *dir ? std::string(dir) + "/" : std::string()) + name + ".png";
  std::vector<unsigned char> rgb;
  rgb.reserve(s.pixels.size() * 3);
  for (std::uint32_t p : s.pixels) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  // Rows are tightly packed: the stride is width × 3 bytes, with no padding.
  return stbi_write_png(path.c_str(), s.width, s.height, 3, rgb.data(), s.width * 3) != 0;
}

}  // namespace bp::test
