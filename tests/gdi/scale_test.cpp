// DCs over surfaces with a device scale: logical drawing lands on whole device blocks, 1x
// bitmaps are enlarged by nearest pixel, compatible bitmaps keep the device resolution, and text
// keeps its logical layout while its glyphs are rasterised at the device size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/gdi/testfont.h"
#include "tests/gdi/support.h"

using bp::test::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

// A window-like target: a surface of `cx` x `cy` logical units at `scale`, and a DC over it with
// its logical origin at `origin` and drawing clipped to `clip` (both logical).
struct Scaled {
  Scaled(int cx, int cy, int scale, POINT origin, RECT clip) {
    surface.scale = scale;
    surface.ResizeLogical(cx, cy);
    for (auto& p : surface.pixels) p = 0xFFFFFF;
    dc = bp::gdi::CreateSurfaceDC(&surface, origin, clip);
  }
  ~Scaled() { bp::gdi::DestroySurfaceDC(dc); }
  COLORREF At(int x, int y) const {
    const std::uint32_t p = surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  bp::gdi::Surface surface;
  HDC dc = nullptr;
};

LOGFONTW Font(int height, const std::u16string& face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  face.copy(lf.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  return lf;
}

}  // namespace

TEST(GdiScale, FillsAndPixelsCoverWholeDeviceBlocksInsideTheClip) {
  struct Case {
    int scale;
    POINT origin;
    RECT clip;
  } cases[] = {
      {1, {0, 0}, {0, 0, 10, 6}},
      {2, {0, 0}, {0, 0, 10, 6}},
      {2, {3, 1}, {0, 0, 10, 6}},
      {3, {1, 2}, {4, 0, 10, 4}},  // the clip cuts the fill's left part and bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " origin " + std::to_string(c.origin.x) + "," +
                 std::to_string(c.origin.y));
    Scaled t(10, 6, c.scale, c.origin, c.clip);
    ASSERT_EQ(t.surface.width, 10 * c.scale);
    ASSERT_EQ(t.surface.height, 6 * c.scale);
    const RECT fill{1, 1, 4, 3};  // logical, relative to the origin
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(t.dc, &fill, red);
    DeleteObject(red);
    bp::test::Dot(t.dc, 5, 0, kRed);
    const int k = c.scale;
    auto inside = [&](int x, int y, const RECT& r) {
      const int lx = x / k, ly = y / k;  // the logical surface unit holding device (x, y)
      return lx >= r.left + c.origin.x && lx < r.right + c.origin.x && ly >= r.top + c.origin.y &&
             ly < r.bottom + c.origin.y && lx >= c.clip.left && lx < c.clip.right && ly >= c.clip.top &&
             ly < c.clip.bottom;
    };
    int wrong = 0;
    for (int y = 0; y < t.surface.height; ++y)
      for (int x = 0; x < t.surface.width; ++x) {
        const bool red = inside(x, y, fill) || inside(x, y, RECT{5, 0, 6, 1});
        wrong += t.At(x, y) != (red ? kRed : kWhite);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(GetPixel(t.dc, 5, 0), c.origin.x + 5 < c.clip.right ? kRed : CLR_INVALID);
  }
}

TEST(GdiScale, OneToOneBitmapsAreEnlargedByNearestPixel) {
  // Three columns by two rows of distinct colours; magenta is the transparent key.
  const COLORREF src[2][3] = {{RGB(10, 20, 30), RGB(255, 0, 255), RGB(40, 50, 60)},
                              {RGB(70, 80, 90), RGB(100, 110, 120), RGB(255, 0, 255)}};
  Canvas bitmap(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bp::test::Dot(bitmap.dc(), x, y, src[y][x]);

  enum Op { Blt, Transparent };
  for (int k : {1, 2, 3})
    for (Op op : {Blt, Transparent}) {
      SCOPED_TRACE("scale " + std::to_string(k) + " op " + std::to_string(op));
      Scaled t(6, 4, k, {0, 0}, {0, 0, 6, 4});
      if (op == Blt) BitBlt(t.dc, 1, 1, 3, 2, bitmap.dc(), 0, 0, SRCCOPY);
      if (op == Transparent) TransparentBlt(t.dc, 1, 1, 3, 2, bitmap.dc(), 0, 0, 3, 2, RGB(255, 0, 255));
      int wrong = 0;
      for (int y = 0; y < t.surface.height; ++y)
        for (int x = 0; x < t.surface.width; ++x) {
          const int lx = x / k - 1, ly = y / k - 1;
          COLORREF want = kWhite;
          if (lx >= 0 && lx < 3 && ly >= 0 && ly < 2) {
            want = src[ly][lx];
            if (op == Transparent && want == RGB(255, 0, 255)) want = kWhite;
          }
          wrong += t.At(x, y) != want;
        }
      EXPECT_EQ(wrong, 0);
    }
}

TEST(GdiScale, CompatibleBitmapOfAScaledDcKeepsItsDevicePixels) {
  Scaled t(12, 8, 2, {0, 0}, {0, 0, 12, 8});
  HBITMAP b = CreateCompatibleBitmap(t.dc, 10, 6);
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  ASSERT_NE(GetObjectW(b, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 10) << "the program sees the logical size";
  EXPECT_EQ(bm.bmHeight, 6);
  EXPECT_EQ(bp::gdi::GetBitmapSurface(b)->width, 20);
  EXPECT_EQ(bp::gdi::GetBitmapSurface(b)->height, 12);

  HDC mem = CreateCompatibleDC(t.dc);
  HGDIOBJ old = SelectObject(mem, b);
  RECT all{0, 0, 10, 6};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(mem, &all, white);
  DeleteObject(white);
  // A single device pixel set behind the DC's back must come through the blit as one pixel,
  // not be sampled away or doubled.
  bp::gdi::GetBitmapSurface(b)->pixels[3 * 20 + 5] = 0x0000FF;
  BitBlt(t.dc, 1, 1, 10, 6, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(b);
  int blue = 0;
  for (auto p : t.surface.pixels) blue += p == 0x0000FF;
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(t.At(2 + 5, 2 + 3), RGB(0, 0, 255));
}

TEST(GdiScale, TestFontRunCoversTheScaledCell) {
  for (int k : {1, 2, 3}) {
    SCOPED_TRACE("scale " + std::to_string(k));
    Scaled t(40, 12, k, {0, 0}, {0, 0, 40, 12});
    const LOGFONTW lf = Font(-8, bp::gdi::testfont::kFace);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(t.dc, f);
    SetBkMode(t.dc, TRANSPARENT);
    SetTextColor(t.dc, kRed);
    SIZE size{};
    GetTextExtentPoint32W(t.dc, u"AB", 2, &size);
    EXPECT_EQ(size.cx, 2 * bp::gdi::testfont::Advance(-8)) << "measures stay logical";
    TextOutW(t.dc, 1, 2, u"AB", 2);
    SelectObject(t.dc, old);
    DeleteObject(f);
    int wrong = 0;
    for (int y = 0; y < t.surface.height; ++y)
      for (int x = 0; x < t.surface.width; ++x) {
        const bool in = x >= k * 1 && x < k * (1 + size.cx) && y >= k * 2 && y < k * (2 + size.cy);
        wrong += t.At(x, y) != (in ? kRed : kWhite);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The real CJK font: at scale 2 the ink stays inside the doubled cell of the logical layout, and
// it is rasterised at 24 pixels, not an 12-pixel glyph with each pixel doubled.
TEST(GdiScale, RealFontIsRasterisedAtTheDeviceSize) {
  const std::u16string text = u"程序崩溃啦";
  const LOGFONTW lf = Font(-12, u"微软雅黑");
  SIZE logical{};
  int inked = 0, mixedBlocks = 0;
  // The ink's bounding box: device pixels that are not white.
  auto inkBox = [](const Scaled& t) {
    RECT box{t.surface.width, t.surface.height, -1, -1};
    for (int y = 0; y < t.surface.height; ++y)
      for (int x = 0; x < t.surface.width; ++x)
        if (t.At(x, y) != kWhite)
          box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                     std::max<LONG>(box.bottom, y + 1)};
    return box;
  };
  RECT box1{};
  {
    Scaled one(80, 16, 1, {0, 0}, {0, 0, 80, 16});
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(one.dc, f);
    SetBkMode(one.dc, TRANSPARENT);
    SetTextColor(one.dc, RGB(0, 0, 0));
    GetTextExtentPoint32W(one.dc, text.data(), static_cast<int>(text.size()), &logical);
    TextOutW(one.dc, 2, 1, text.data(), static_cast<int>(text.size()));
    SelectObject(one.dc, old);
    DeleteObject(f);
    box1 = inkBox(one);
  }
  Scaled t(80, 16, 2, {0, 0}, {0, 0, 80, 16});
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(t.dc, f);
  SetBkMode(t.dc, TRANSPARENT);
  SetTextColor(t.dc, RGB(0, 0, 0));
  SIZE scaled{};
  GetTextExtentPoint32W(t.dc, text.data(), static_cast<int>(text.size()), &scaled);
  EXPECT_EQ(scaled.cx, logical.cx) << "the layout does not depend on the scale";
  EXPECT_EQ(scaled.cy, logical.cy);
  TextOutW(t.dc, 2, 1, text.data(), static_cast<int>(text.size()));
  SelectObject(t.dc, old);
  DeleteObject(f);
  bp::test::SavePng(t.surface, "gdi-scale2-text");

  int outside = 0;
  for (int y = 0; y < t.surface.height; ++y)
    for (int x = 0; x < t.surface.width; ++x) {
      if (t.At(x, y) == kWhite) continue;
      ++inked;
      outside += x < 2 * 2 || x >= 2 * (2 + logical.cx) || y < 2 * 1 || y >= 2 * (1 + logical.cy);
    }
  for (int y = 0; y + 1 < t.surface.height; y += 2)
    for (int x = 0; x + 1 < t.surface.width; x += 2) {
      const COLORREF a = t.At(x, y);
      mixedBlocks += a != t.At(x + 1, y) || a != t.At(x, y + 1) || a != t.At(x + 1, y + 1);
    }
  EXPECT_GT(inked, 200) << "the glyphs were drawn";
  // The glyphs are twice as large, not the 1x glyphs at doubled positions.
  const RECT box2 = inkBox(t);
  EXPECT_GE(box2.right - box2.left, 2 * (box1.right - box1.left) - 2);
  EXPECT_GE(box2.bottom - box2.top, 2 * (box1.bottom - box1.top) - 2);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(mixedBlocks, inked / 20) << "ink edges are finer than 2 x 2 blocks";
}
