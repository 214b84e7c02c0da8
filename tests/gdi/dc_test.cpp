// Memory DCs, object selection and deletion, saved states and the two origins.
#include <gtest/gtest.h>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "tests/gdi/support.h"

using bp::test::Canvas;
using bp::test::Dot;

TEST(GdiDc, CompatibleBitmapIsBlackAndReportsItsSize) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);  // no bitmap of its own yet: nothing to draw on
  HBITMAP bmp = CreateCompatibleBitmap(dc, 7, 5);
  ASSERT_NE(bmp, nullptr);
  BITMAP bm;
  // GetObjectW returns the number of bytes filled, here the whole BITMAP.
  ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 5);
  HGDIOBJ old = SelectObject(dc, bmp);
  EXPECT_NE(old, nullptr);  // the DC's initial stock bitmap
  // A 7 x 5 bitmap has valid coordinates 0..6 and 0..4. The last pixel reads black, and x = 7
  // reads CLR_INVALID.
  EXPECT_EQ(GetPixel(dc, 6, 4), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 4), CLR_INVALID);
  // SelectObject hands back what was selected before, so putting old back returns bmp, which
  // leaves it free to delete.
  EXPECT_EQ(SelectObject(dc, old), bmp);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteDC(dc));
  // Deleted handles are no longer known, so deleting either one a second time returns FALSE.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(DeleteObject(bmp));
}

TEST(GdiDc, RejectsUnknownHandlesAndSizes) {
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, -1, 4), nullptr);
  // A width of 100000 is refused, as is the negative one above.
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 4), nullptr);
  HBITMAP empty = CreateCompatibleBitmap(nullptr, 0, 0);  // Win32 gives 1 x 1
  BITMAP bm;
  ASSERT_NE(GetObjectW(empty, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 1);
  DeleteObject(empty);
  int dummy = 0;
  // The address of a local int is not a handle the library issued. SelectObject, GetPixel and
  // GetObjectW each report failure for it.
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&dummy), GetStockObject(SYSTEM_FONT)), nullptr);
  EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(&dummy), 0, 0), CLR_INVALID);
  EXPECT_EQ(GetObjectW(&dummy, sizeof bm, &bm), 0);
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));  // stock objects survive deletion
  LOGFONTW lf;
  EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
}

TEST(GdiDc, DeletingASelectedBitmapKeepsItUntilDeselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Deletion reports TRUE at once, but the bitmap stays drawable while it is selected.
  EXPECT_TRUE(DeleteObject(bmp));
  Dot(dc, 1, 1, RGB(1, 2, 3));  // still drawable, no use after free
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(1, 2, 3));
  SelectObject(dc, old);
  DeleteDC(dc);
}

TEST(GdiDc, SaveAndRestoreIsAStack) {
  Canvas c(10, 10);
  HDC dc = c.dc();
  // SaveDC returns the depth of the saved-state stack: 1, 2, then 3.
  EXPECT_EQ(SaveDC(dc), 1);
  SetWindowOrgEx(dc, 3, 3, nullptr);
  SetTextColor(dc, RGB(1, 1, 1));
  EXPECT_EQ(SaveDC(dc), 2);
  SetViewportOrgEx(dc, 5, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(SaveDC(dc), 3);
  SetWindowOrgEx(dc, 9, 9, nullptr);

  EXPECT_TRUE(RestoreDC(dc, -1));  // back to the state saved third: origins (3, 3) and (5, 0)
  // Window (3, 3) and viewport (5, 0) map logical (3, 3) to device (3 - 3 + 5, 3 - 3 + 0) = (5,
  // 0).
  Dot(dc, 3, 3, RGB(9, 9, 9));
  EXPECT_EQ(c.At(5, 0), RGB(9, 9, 9));

  EXPECT_TRUE(RestoreDC(dc, 1));  // absolute: discards states 1 and 2 as well
  // State 1 was saved before any origin changed, so logical (1, 1) is device (1, 1).
  Dot(dc, 1, 1, RGB(7, 7, 7));
  EXPECT_EQ(c.At(1, 1), RGB(7, 7, 7));
  EXPECT_FALSE(RestoreDC(dc, -1));  // nothing left
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_EQ(SaveDC(dc), 1);
  // Only one state is saved, so level 2 does not exist.
  EXPECT_FALSE(RestoreDC(dc, 2));
  EXPECT_TRUE(RestoreDC(dc, -1));
}

TEST(GdiDc, RestoreBringsBackTheSelectedObjects) {
  Canvas c(4, 4);
  LOGFONTW lf;
  lf.lfHeight = -20;
  std::u16string face = u"Bugpost Test";
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  SaveDC(c.dc());
  SelectObject(c.dc(), font);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  // The font was created with lfHeight -20, and the test expects a tmHeight of 20.
  EXPECT_EQ(tm.tmHeight, 20);
  // This pops the state saved before the font was selected, so the DC's previous font returns.
  RestoreDC(c.dc(), -1);
  GetTextMetricsW(c.dc(), &tm);
  EXPECT_NE(tm.tmHeight, 20);  // the system font again
  EXPECT_EQ(SelectObject(c.dc(), font) != nullptr, true);
  DeleteObject(font);  // deferred: still selected
  EXPECT_TRUE(GetTextMetricsW(c.dc(), &tm));
  // The deleted font still answers through the DC while it remains selected.
  EXPECT_EQ(tm.tmHeight, 20);
}

// Logical (x, y) lands at (x - window origin + viewport origin).
TEST(GdiDc, OriginsMapLogicalToDevice) {
  struct Case {
    POINT window, viewport, logical, device;
  } cases[] = {
      {{0, 0}, {0, 0}, {2, 3}, {2, 3}},
      {{5, 2}, {0, 0}, {6, 4}, {1, 2}},
      {{0, 0}, {5, 2}, {1, 1}, {6, 3}},
      {{5, 2}, {5, 2}, {4, 4}, {4, 4}},  // the background protocol's identity
      {{-3, 0}, {1, 0}, {0, 0}, {4, 0}},
  };
  // Each case draws on a fresh black canvas so that no earlier dot can pass a later check.
  // GetPixel reads back through the same mapping. In the last case, 0 - (-3) + 1 = 4.
  for (const Case& k : cases) {
    Canvas c(12, 12, RGB(0, 0, 0));
    SetWindowOrgEx(c.dc(), k.window.x, k.window.y, nullptr);
    SetViewportOrgEx(c.dc(), k.viewport.x, k.viewport.y, nullptr);
    Dot(c.dc(), k.logical.x, k.logical.y, RGB(255, 0, 0));
    EXPECT_EQ(c.At(k.device.x, k.device.y), RGB(255, 0, 0)) << k.logical.x << "," << k.logical.y;
    EXPECT_EQ(GetPixel(c.dc(), k.logical.x, k.logical.y), RGB(255, 0, 0));
  }
}

TEST(GdiDc, SurfaceDcMapsOriginAndClips) {
  bp::gdi::Surface s;
  s.Resize(20, 10);
  // This is a 20 x 20 x 10 surface DC whose logical (0, 0) is surface (5, 2), clipped to surface
  // columns 5..14 and rows 2..7.
  HDC dc = bp::gdi::CreateSurfaceDC(&s, POINT{5, 2}, RECT{5, 2, 15, 8});
  ASSERT_NE(dc, nullptr);
  Dot(dc, 0, 0, RGB(0, 0, 255));
  // Surface pixels keep red in the high byte, the opposite order to COLORREF: blue reads 0x0000FF,
  // and red below reads 0xFF0000.
  EXPECT_EQ(s.pixels[2 * 20 + 5], 0x0000FFu);
  Dot(dc, -1, 0, RGB(0, 0, 255));  // left of the clip
  Dot(dc, 10, 0, RGB(0, 0, 255));  // x 15: right of it
  EXPECT_EQ(s.pixels[2 * 20 + 4], 0u);
  EXPECT_EQ(s.pixels[2 * 20 + 15], 0u);
  // Logical (9, 5) is surface (14, 7), the last pixel inside the clip, and logical row 6 is
  // surface row 8, which is outside it.
  EXPECT_EQ(GetPixel(dc, 9, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 6), CLR_INVALID);
  RECT all{-100, -100, 100, 100};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The oversized rectangle is clipped to the 10 x 6 clip area, giving exactly 60 red pixels.
  FillRect(dc, &all, red);
  int inside = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool in = x >= 5 && x < 15 && y >= 2 && y < 8;
      if (s.pixels[y * 20 + x] == 0xFF0000u) ++inside;
      EXPECT_EQ(s.pixels[y * 20 + x] == 0xFF0000u, in) << x << "," << y;
    }
  EXPECT_EQ(inside, 60);
  DeleteObject(red);
  HBITMAP bmp = CreateCompatibleBitmap(nullptr, 2, 2);
  EXPECT_EQ(SelectObject(dc, bmp), nullptr);  // not a memory DC
  DeleteObject(bmp);
  bp::gdi::DestroySurfaceDC(dc);
  // Once destroyed, the handle is no longer recognised.
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

TEST(GdiDc, FillRectNeedsABrushAndARightWayRoundRectangle) {
  Canvas c(4, 4);
  RECT r{0, 0, 2, 2};
  // A system colour index plus one, passed as a brush, is refused here (FillRect returns 0) even
  // though GetSysColor knows that colour.
  EXPECT_EQ(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_GRAYTEXT + 1))), 0);
  EXPECT_EQ(c.At(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  RECT inverted{3, 3, 1, 1};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  // A rectangle with left > right and top > bottom fills nothing, so (2, 2) stays white.
  FillRect(c.dc(), &inverted, black);
  DeleteObject(black);
  EXPECT_EQ(c.At(2, 2), RGB(255, 255, 255));
}
