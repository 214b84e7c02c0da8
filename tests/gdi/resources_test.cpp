// The resource table, embedded bitmaps, BMP and ICO reading, icons drawn with alpha.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/images.h"
#include "platform/win32/gdi/objects.h"
#include "platform/win32/gdi/resources.h"
#include "platform/win32/gdi/surface.h"
#include "tests/gdi/support.h"

using bp::test::Canvas;

namespace {
// Expected colour of pixel (x, y) in the embedded 5 x 3 bitmaps. Each pixel is a gradient colour
// except (4, 2), which is magenta. For example, (2, 1) gives RGB(20, 20, 200).
COLORREF Probe(int x, int y) { return (x == 4 && y == 2) ? RGB(255, 0, 255) : RGB(10 * x, 20 * y, 200); }
}  // namespace

// Ids 7001 and 7002 must both decode to the same 5 x 3 Probe pixels. Lookups must fail for an
// unknown id, a string name, or the right id under another resource type.
TEST(GdiResources, EmbeddedBitmapsLoadInBothRowOrders) {
  for (int id : {7001, 7002}) {
    HBITMAP bmp = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
    ASSERT_NE(bmp, nullptr) << id;
    BITMAP bm;
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetPixel reads through a DC, so the bitmap is selected into a memory DC. The old object is
    // put back before DeleteDC and DeleteObject, so the bitmap is not deleted while selected.
    HGDIOBJ old = SelectObject(dc, bmp);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(dc, x, y), Probe(x, y)) << id << " " << x << "," << y;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(7999)), nullptr);
  EXPECT_EQ(LoadBitmapW(nullptr, u"named"), nullptr);
  EXPECT_TRUE(bp::res::Find(RT_BITMAP, 7999).empty());
  EXPECT_FALSE(bp::res::Find(RT_BITMAP, 7001).empty());
  // The lookup is keyed by type as well as id, so 7001 as a dialog finds nothing.
  EXPECT_TRUE(bp::res::Find(RT_DIALOG, 7001).empty());
}

// Each damaged copy of bitmap 7001 goes under a new id, and LoadBitmapW must return null for every
// one.
TEST(GdiResources, DamagedBitmapsAreRefused) {
  const auto good = bp::res::Find(RT_BITMAP, 7001);
  ASSERT_FALSE(good.empty());
  static std::vector<std::vector<std::uint8_t>> keep;  // resource data must outlive the table entry
  auto variant = [&](auto edit) {
    keep.emplace_back(good.begin(), good.end());
    edit(keep.back());
    return keep.back();
  };
  // The offsets follow the BMP layout: a 14-byte file header, then the info header. So 10 is the
  // pixel data offset, 18 to 21 the width, 28 the bit count and 30 the compression. The last
  // entry, cut to 20 bytes, ends inside the info header.
  const std::vector<std::uint8_t> bad[] = {
      variant([](auto& v) { v.resize(60); }),                         // rows cut off
      variant([](auto& v) { v[28] = 8; }),                            // 8-bit: not read
      variant([](auto& v) { v[30] = 1; }),                            // RLE
      variant([](auto& v) { v[30] = 3; }),                            // bitfields: not read
      variant([](auto& v) { v.erase(v.begin(), v.begin() + 14); }),   // a bare DIB, no file header
      variant([](auto& v) { v[18] = 0xFF; v[19] = 0xFF; v[20] = 0xFF; v[21] = 0x7F; }),  // absurd width
      variant([](auto& v) { v[10] = 0xF0; }),                         // pixel offset past the end
      variant([](auto& v) { v.resize(20); }),
  };
  // The eight variants take ids 7100 to 7107 in order, so a failure message names the bad one.
  int id = 7100;
  for (const auto& b : bad) {
    bp::res::Add(RT_BITMAP, id, b.data(), b.size());
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(id)), nullptr) << id;
    ++id;
  }
}

namespace {
// A size x size icon image with every pixel set to the same ARGB word.
bp::gdi::IconImage Square(int size, std::uint32_t argb) {
  bp::gdi::IconImage im;
  im.width = im.height = size;
  im.argb.assign(static_cast<std::size_t>(size * size), argb);
  return im;
}
// Built once on first use and shared by the icon tests. It holds images of 16, 32 and 48 pixels.
// The 16 image is half-transparent red with a fully transparent first pixel, the 32 is opaque
// green and the 48 is opaque blue.
const std::vector<std::uint8_t>& IconFile() {
  static const std::vector<std::uint8_t> file = [] {
    auto half = Square(16, 0x80FF0000);  // half-transparent red
    half.argb[0] = 0x00000000;           // a fully transparent corner
    return bp::gdi::EncodeIco({half, Square(32, 0xFF00FF00), Square(48, 0xFF0000FF)});
  }();
  return file;
}
}  // namespace

TEST(GdiResources, IconsPickTheNearestImageAndBlendByAlpha) {
  const auto& file = IconFile();
  bp::res::Add(RT_GROUP_ICON, 7200, file.data(), file.size());
  HICON big = LoadIconW(nullptr, MAKEINTRESOURCEW(7200));
  ASSERT_NE(big, nullptr);
  // A second load of the same id must return the same handle.
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(7200)), big);  // shared, as in Win32
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  // Asking for 48 picks the 48 image exactly, whose first pixel is opaque blue.
  ASSERT_TRUE(bp::gdi::GetIconPixels(big, 48, &w, &h, &px));
  EXPECT_EQ(w, 48);
  EXPECT_EQ(px[0], 0xFF0000FFu);
  // Asking for 20 picks the 16 image, which is 4 away, over the 32 image, which is 12 away. Index
  // 1 is read because index 0 was made transparent.
  ASSERT_TRUE(bp::gdi::GetIconPixels(big, 20, &w, &h, &px));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(px[1], 0x80FF0000u);

  Canvas c(40, 40, RGB(0, 0, 255));
  ASSERT_TRUE(DrawIconEx(c.dc(), 2, 2, big, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.At(2, 2), RGB(0, 0, 255));       // alpha 0: untouched
  // Alpha 0x80 is 128. Red becomes 255·128/255 = 128, and blue becomes 255·(255−128)/255 = 127.
  EXPECT_EQ(c.At(3, 2), RGB(128, 0, 127));     // half red over blue
  EXPECT_EQ(c.At(18, 2), RGB(0, 0, 255));      // right of the 16 pixels
  // A 32 x 32 draw selects the opaque green image. It covers device (0, 0) to (31, 31), and (32,
  // 32) keeps the blue background.
  ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, big, 32, 32, 0, nullptr, DI_NORMAL));  // the green image
  EXPECT_FALSE(DrawIconEx(c.dc(), 0, 0, big, 0, 0, 0, nullptr, DI_NORMAL));    // no size of its own
  EXPECT_EQ(c.At(31, 31), RGB(0, 255, 0));
  EXPECT_EQ(c.At(32, 32), RGB(0, 0, 255));

  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(7299)), nullptr);
}

TEST(GdiResources, DamagedIconsAreRefused) {
  // These buffers are static so their bytes stay alive after Add registers them. The first 40
  // bytes are too few to hold the three-image file.
  static std::vector<std::uint8_t> cut(IconFile().begin(), IconFile().begin() + 40);
  bp::res::Add(RT_GROUP_ICON, 7201, cut.data(), cut.size());
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(7201)), nullptr);
  // An icon whose only image is alpha 0 throughout has nothing visible, and loading it must fail.
  static std::vector<std::uint8_t> clear = bp::gdi::EncodeIco({Square(16, 0x00FF0000)});  // alpha 0 throughout
  bp::res::Add(RT_GROUP_ICON, 7203, clear.data(), clear.size());
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(7203)), nullptr);
  static std::vector<std::uint8_t> lying = IconFile();
  // In the ICO layout a 6-byte header comes first, then 16-byte directory entries whose image
  // offset field starts at byte 12.
  lying[6 + 12] = 0xFF;  // first image's offset past the end: skipped, the others still load
  bp::res::Add(RT_GROUP_ICON, 7202, lying.data(), lying.size());
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(7202));
  ASSERT_NE(icon, nullptr);
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  bp::gdi::GetIconPixels(icon, 16, &w, &h, &px);
  // With the 16 image skipped, a request for 16 falls to the nearest remaining image, the 32.
  EXPECT_EQ(w, 32);
}

// The embedded bitmap, dialog and group icon resources must equal, byte for byte, the files under
// the test data directory.
TEST(GdiResources, EmbeddingKeepsEveryByteOfEachType) {
  auto file = [](const char* name) {
    std::ifstream in(std::string(BUGPOST_GDI_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    LPCWSTR type;
    int id;
    const char* name;
  } cases[] = {{RT_BITMAP, 7001, "probe5x3.bmp"}, {RT_DIALOG, 7003, "sample.dlg"}, {RT_GROUP_ICON, 7004, "sample.ico"}};
  for (const Case& k : cases) {
    const auto want = file(k.name);
    // An empty read means the file could not be opened. Stopping here keeps the comparison from
    // passing on two empty buffers.
    ASSERT_FALSE(want.empty()) << k.name;
    const auto got = bp::res::Find(k.type, k.id);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), want) << k.name;
  }
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(7004)), nullptr);
}
