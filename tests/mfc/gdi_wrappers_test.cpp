// The GDI wrappers: memory DCs and bitmaps, selection with the previous object handed back,
// saved states and origins, blits, fonts and text, image lists, and who deletes what.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/Temp.h"
#include "platform/mfc/afxwin.h"
#include "platform/win32/gdi/testfont.h"

namespace {

// The key colour: TransparentBlt skips pixels of it, and the image list turns them into its mask.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST(GdiWrappers, MemoryDcDrawsIntoTheSelectedBitmap) {
  CDC dc;
  // A memory DC made from nullptr already holds a default bitmap, which is why the first selection
  // hands back a non-null wrapper that is not ours.
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 4, 3));
  BITMAP info{};
  ASSERT_TRUE(bmp.GetBitmap(&info));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 3);

  CBitmap* old = dc.SelectObject(&bmp);
  ASSERT_NE(old, nullptr);
  EXPECT_NE(old->m_hObject, bmp.m_hObject);
  // FillSolidRect takes x, y, width and height, so only (1, 1) and (2, 1) change; (0, 0) keeps the
  // new bitmap's black.
  dc.FillSolidRect(1, 1, 2, 1, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(2, 1), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));

  // Window origin (1, 1): logical (1, 1) is device (0, 0) until the state is restored.
  const int saved = dc.SaveDC();
  EXPECT_GT(saved, 0);
  // Device = logical − 1 now: logical (2, 2) lands on filled device (1, 1), and logical (0, 0)
  // lands on (−1, −1), outside the bitmap.
  dc.SetWindowOrg(1, 1);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
  // The viewport origin adds the 1 back, so device = logical − 1 + 1 and logical (1, 1) is device
  // (1, 1).
  dc.SetViewportOrg(1, 1);  // and back to the identity
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));
  // −1 restores the state from the most recent SaveDC, which drops both origins together.
  EXPECT_TRUE(dc.RestoreDC(-1));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));  // the identity again
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));

  // Re-selecting the old bitmap hands back ours.
  CBitmap* ours = dc.SelectObject(old);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->m_hObject, bmp.m_hObject);
  // Selecting a null bitmap pointer is answered with null.
  EXPECT_EQ(dc.SelectObject(static_cast<CBitmap*>(nullptr)), nullptr);
  // Purges whatever temporary wrappers the selections made; old and ours must not be used after
  // this.
  bp::mfc::PurgeTemps();
  BITMAP again{};
  EXPECT_TRUE(bmp.GetBitmap(&again));  // temporaries never delete what they wrap
}

TEST(GdiWrappers, BlitsBetweenWrappedDcs) {
  CDC src, dst;
  ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dst.CreateCompatibleDC(&src));
  CBitmap sb, db;
  ASSERT_TRUE(sb.CreateCompatibleBitmap(&src, 2, 1));
  ASSERT_TRUE(db.CreateCompatibleBitmap(&dst, 4, 2));
  CBitmap* oldS = src.SelectObject(&sb);
  CBitmap* oldD = dst.SelectObject(&db);
  src.FillSolidRect(0, 0, 1, 1, kMagenta);
  src.FillSolidRect(1, 0, 1, 1, RGB(10, 20, 30));
  dst.FillSolidRect(0, 0, 4, 2, RGB(255, 255, 255));

  EXPECT_TRUE(dst.BitBlt(0, 0, 2, 1, &src, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.GetPixel(0, 0), kMagenta);
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(10, 20, 30));
  // Destination row 1 gets only the non-key pixel; the magenta source pixel leaves the white
  // underneath.
  EXPECT_TRUE(dst.TransparentBlt(0, 1, 2, 1, &src, 0, 0, 2, 1, kMagenta));
  EXPECT_EQ(dst.GetPixel(0, 1), RGB(255, 255, 255));  // the key colour leaves the target alone
  EXPECT_EQ(dst.GetPixel(1, 1), RGB(10, 20, 30));
  // Source pixel (1, 0), 1×1, is stretched to a 2×2 block at (2, 0), so all of x 2..3, y 0..1 take
  // its colour; (3, 1) is the far corner.
  EXPECT_TRUE(dst.StretchBlt(2, 0, 2, 2, &src, 1, 0, 1, 1, SRCCOPY));
  EXPECT_EQ(dst.GetPixel(3, 1), RGB(10, 20, 30));
  // GDI will not delete a bitmap still selected into a DC, and the bitmaps' destructors run before
  // the DCs', so the originals go back first.
  src.SelectObject(oldS);
  dst.SelectObject(oldD);
}

TEST(GdiWrappers, FontsAndText) {
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfWeight = 500;
  lf.lfUnderline = 1;
  std::memcpy(lf.lfFaceName, bp::gdi::testfont::kFace, sizeof(bp::gdi::testfont::kFace));
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  // A null LOGFONT is refused rather than producing a font.
  EXPECT_FALSE(CFont().CreateFontIndirect(nullptr));

  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 40, 20));
  CBitmap* oldBmp = dc.SelectObject(&bmp);
  CFont* oldFont = dc.SelectObject(&font);
  ASSERT_NE(oldFont, nullptr);

  // The test font's advance at this height; each of the two glyphs takes one, hence a width of 2 ×
  // adv.
  const int adv = bp::gdi::testfont::Advance(-16);
  CRect calc(0, 0, 0, 0);
  // DT_CALCRECT only measures: calc is widened to the text's extent and nothing is drawn.
  dc.DrawText(CString(u"测试"), calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), 2 * adv);
  EXPECT_EQ(calc.Height(), 16);

  dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
  EXPECT_EQ(dc.SetBkMode(TRANSPARENT) != 0, true);
  dc.SetTextColor(RGB(102, 102, 102));
  EXPECT_TRUE(dc.TextOut(2, 1, CString(u"囧")));
  // The glyph's top-left and bottom-right pixels are coloured and the pixel just past adv is not,
  // so the drawn glyph fills exactly its adv × 16 cell starting at (2, 1).
  EXPECT_EQ(dc.GetPixel(2, 1), RGB(102, 102, 102));
  EXPECT_EQ(dc.GetPixel(2 + adv - 1, 16), RGB(102, 102, 102));
  EXPECT_EQ(dc.GetPixel(2 + adv, 1), RGB(255, 255, 255));

  EXPECT_EQ(dc.SelectObject(oldFont)->m_hObject, font.m_hObject);
  dc.SelectObject(oldBmp);
  bp::mfc::PurgeTemps();
}

TEST(GdiWrappers, ImageListCutsAStripIntoMaskedCells) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap strip;
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&dc, 9, 2));  // 4 cells of 2, one spare column
  CBitmap* old = dc.SelectObject(&strip);
  // Cell i is RGB(10·i, 0, 0), so cell 1, drawn below, is RGB(10, 0, 0).
  for (int cell = 0; cell < 4; ++cell) dc.FillSolidRect(cell * 2, 0, 2, 2, RGB(10 * cell, 0, 0));
  dc.FillSolidRect(2, 0, 1, 1, kMagenta);  // cell 1, top left is transparent
  dc.SelectObject(old);

  CImageList list;
  EXPECT_EQ(list.GetImageCount(), 0);
  EXPECT_EQ(list.Add(&strip, kMagenta), -1);  // nothing created yet
  ASSERT_TRUE(list.Create(2, 2, ILC_COLOR24 | ILC_MASK, 4, 0));
  EXPECT_NE(list.GetSafeHandle(), nullptr);
  // The 9-wide strip is cut into 9 / 2 = 4 cells of 2, the spare column is dropped, and the index
  // of the first new image is returned.
  EXPECT_EQ(list.Add(&strip, kMagenta), 0);
  EXPECT_EQ(list.GetImageCount(), 4);
  IMAGEINFO ii{};
  ASSERT_TRUE(list.GetImageInfo(2, &ii));
  EXPECT_EQ(CRect(ii.rcImage).Width(), 2);
  EXPECT_EQ(CRect(ii.rcImage).Height(), 2);
  // Valid indexes are 0..3 after the four cells were added.
  EXPECT_FALSE(list.GetImageInfo(4, &ii));

  CBitmap target;
  ASSERT_TRUE(target.CreateCompatibleBitmap(&dc, 2, 2));
  old = dc.SelectObject(&target);
  dc.FillSolidRect(0, 0, 2, 2, RGB(255, 255, 255));
  // The masked top-left pixel of cell 1 leaves the white target alone while the rest is copied.
  EXPECT_TRUE(list.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(10, 0, 0));
  dc.SelectObject(old);

  EXPECT_TRUE(list.DeleteImageList());
  EXPECT_EQ(list.m_hImageList, nullptr);
  // With nothing held, a second delete reports failure.
  EXPECT_FALSE(list.DeleteImageList());
  bp::mfc::PurgeTemps();
}

TEST(GdiWrappers, OwnersDeleteWhatTheyHold) {
  HBITMAP raw = nullptr;
  {
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 2, 2));
    raw = static_cast<HBITMAP>(bmp.m_hObject);
    CBitmap* temp = CBitmap::FromHandle(raw);
    // Repeated lookups of one handle return the same wrapper.
    EXPECT_EQ(CBitmap::FromHandle(raw), temp);
    bp::mfc::PurgeTemps();
    BITMAP info{};
    EXPECT_TRUE(bmp.GetBitmap(&info));
    // Replacing the held bitmap deletes the one held before.
    HBITMAP first = static_cast<HBITMAP>(bmp.m_hObject);
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 3, 3));
    // GetObjectW returning 0 shows the first handle no longer names a bitmap.
    EXPECT_EQ(::GetObjectW(first, sizeof(info), &info), 0);
    raw = static_cast<HBITMAP>(bmp.m_hObject);
    // Detach hands the handle back and gives up ownership; Attach takes it again, so the scope's
    // end still deletes it, as checked below.
    EXPECT_EQ(bmp.Detach(), raw);
    EXPECT_TRUE(bmp.Attach(raw));
  }
  BITMAP info{};
  EXPECT_EQ(::GetObjectW(raw, sizeof(info), &info), 0);

  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(65000));  // no such resource: nothing held
  EXPECT_EQ(missing.GetSafeHandle(), nullptr);
  // With nothing held, DeleteObject reports failure.
  EXPECT_FALSE(missing.DeleteObject());
}

}  // namespace
