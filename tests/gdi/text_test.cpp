// Text with the fixed-metrics test font (exact layouts), and a few probes of the real CJK font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/gdi/fonts.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/testfont.h"
#include "tests/gdi/support.h"

using bp::test::Canvas;
namespace testfont = bp::gdi::testfont;

namespace {
// Builds a LOGFONTW from height, face and weight. The face is cut to LF_FACESIZE − 1 characters.
LOGFONTW Log(int height, const std::u16string& face = testfont::kFace, int weight = FW_NORMAL) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  face.copy(lf.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  return lf;
}

// A canvas with a font selected; the font is released with it.
struct TextCanvas : Canvas {
  // The background is transparent and the text red, so any red pixel is glyph ink and everything
  // else stays white.
  TextCanvas(int cx, int cy, const LOGFONTW& lf) : Canvas(cx, cy) {
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc(), font);
    SetBkMode(dc(), TRANSPARENT);
    SetTextColor(dc(), RGB(255, 0, 0));
  }
  ~TextCanvas() {
    SelectObject(dc(), old);
    DeleteObject(font);
  }
  bool Red(int x, int y) const { return At(x, y) == RGB(255, 0, 0); }
  // Columns [x0, x1) of row y that are inked.
  int InkInRow(int y, int x0, int x1) const {
    int n = 0;
    // Counts every non-white pixel, so anti-aliased grey edges count as ink too.
    for (int x = x0; x < x1; ++x) n += At(x, y) != RGB(255, 255, 255);
    return n;
  }
  HFONT font;
  HGDIOBJ old;
};

std::u32string U32(const std::u16string& s) { return bp::codec::ToCodePoints(s); }
}  // namespace

// Positive and negative heights give the same metrics, and 0 picks the default of 12. At −9 the
// ascent is 7 while the advance is 6. Every character, including CJK and the space, has the same
// advance, so "测试 A" measures 4 × advance.
TEST(GdiTestFont, MetricsFollowTheHeight) {
  struct Case {
    int lfHeight, height, ascent, advance;
  } cases[] = {{-16, 16, 12, 12}, {16, 16, 12, 12}, {0, 12, 9, 9}, {-20, 20, 15, 15}, {-9, 9, 7, 6}};
  for (const Case& k : cases) {
    TextCanvas c(4, 4, Log(k.lfHeight));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, k.height) << k.lfHeight;
    EXPECT_EQ(bp::gdi::ResolveFace(Log(k.lfHeight))->ascent, k.ascent) << k.lfHeight;
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"测试 A", 4, &sz));
    EXPECT_EQ(sz.cx, 4 * k.advance);
    EXPECT_EQ(sz.cy, k.height);
  }
  LOGFONTW back;
  const LOGFONTW lf = Log(-16);
  HFONT f = CreateFontIndirectW(&lf);
  // GetObjectW must fill the whole LOGFONTW and give back the height and face the font was made
  // with.
  ASSERT_EQ(GetObjectW(f, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Bugpost Test");
  DeleteObject(f);
}

// The window origin −1 shifts drawing one device pixel right, so text at logical x = 2 starts at
// device x = 3. The four 6-wide cells span columns 3 to 26 and rows 3 to 10. For example, x = 15
// gives col 12, which is in cell 2, the space, so it stays blank.
TEST(GdiTestFont, TextOutDrawsBlocksAtTheCellsTopLeft) {
  TextCanvas c(40, 20, Log(-8));  // advance 6, cell 8
  SetWindowOrgEx(c.dc(), -1, 0, nullptr);  // logical x is device x - 1
  ASSERT_TRUE(TextOutW(c.dc(), 2, 3, u"AB C", 4));
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 20; ++y) {
      const int col = x - 3;
      const bool inCell = y >= 3 && y < 11 && col >= 0 && col < 24;
      const bool ink = inCell && (col / 6 != 2);  // the third character is a space
      EXPECT_EQ(c.Red(x, y), ink) << x << "," << y;
    }
}

// Expected widths at 12 per character: 10 CJK characters give 120. "AB\r\nCD" on one line measures
// only its 4 letters, 48. "&File" drops the prefix marker to give 48, or 60 with DT_NOPREFIX.
// "a&&b" becomes "a&b", 36. Empty text is still one line, 16, tall.
TEST(GdiTestFont, CalcRectMeasuresLines) {
  TextCanvas c(10, 10, Log(-16));  // advance 12, line 16
  struct Case {
    std::u16string text;
    UINT format;
    int width;  // the rectangle's width going in
    LONG right, bottom;
  } cases[] = {
      {u"测试用汉字来获取宽度", DT_SINGLELINE, 0, 120, 16},
      {u"AB\r\nCD", DT_SINGLELINE, 0, 48, 16},
      {u"", DT_SINGLELINE, 0, 0, 16},
      {u"&File", 0, 0, 48, 16},
      {u"&File", DT_NOPREFIX, 0, 60, 16},
      {u"a&&b", 0, 0, 36, 16},
  };
  for (const Case& k : cases) {
    // Each rectangle starts at (10, 20). Only right and bottom may change, and the return value
    // must equal the measured height.
    RECT r{10, 20, 10 + k.width, 20};
    const int h = DrawTextW(c.dc(), k.text.c_str(), static_cast<int>(k.text.size()), &r, k.format | DT_CALCRECT);
    EXPECT_EQ(r.right - 10, k.right) << std::string(k.text.begin(), k.text.end());
    EXPECT_EQ(r.bottom - 20, k.bottom) << std::string(k.text.begin(), k.text.end());
    EXPECT_EQ(h, k.bottom);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
  }
  EXPECT_EQ(c.InkInRow(5, 0, 10), 0);  // measuring draws nothing
}

// A limit of 72 is 6 cells of 12. "..." takes 3, leaving room for 3 letters. When not even one
// letter fits beside it, only the ellipsis is returned.
TEST(GdiTestFont, LayoutShortensLinesThatAreTooWide) {
  const auto face = bp::gdi::ResolveFace(Log(-16));  // advance 12
  struct Case {
    std::u16string text;
    int limit;
    UINT format;
    std::u16string line;
  } cases[] = {
      {u"ABCDEFGHIJ", 72, DT_SINGLELINE | DT_END_ELLIPSIS, u"ABC..."},
      {u"ABCDEF", 72, DT_SINGLELINE | DT_END_ELLIPSIS, u"ABCDEF"},  // fits: untouched
      {u"AB", 24, DT_SINGLELINE | DT_END_ELLIPSIS, u"AB"},
      {u"ABCD", 24, DT_SINGLELINE | DT_END_ELLIPSIS, u"..."},  // not even one letter fits
      {u"/", 6, DT_SINGLELINE | DT_PATH_ELLIPSIS, u"..."},  // a label's too wide line: one character
      {u"/usr/lib/x", 120, DT_SINGLELINE | DT_PATH_ELLIPSIS, u"/usr/lib/x"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(bp::gdi::LayoutLine(*face, U32(k.text), k.limit, k.format), U32(k.line))
        << std::string(k.text.begin(), k.text.end());
  }
}

// The rectangle is 40 x 30 and "AB" is 12 x 8. Centring gives 10 + 14 = 24 and right alignment 50
// − 12 = 38. Vertical centring puts the text 11 lower, and the return value becomes 11 + 8 = 19,
// the text's bottom below the rectangle top.
TEST(GdiTestFont, DrawTextAlignsWithinTheRectangle) {
  TextCanvas c(100, 40, Log(-8));  // advance 6, line 8
  struct Case {
    UINT format;
    int x, y;  // expected top left of "AB"
    int ret;
  } cases[] = {
      {DT_SINGLELINE, 10, 5, 8},
      {DT_CENTER | DT_SINGLELINE, 10 + (40 - 12) / 2, 5, 8},
      {DT_RIGHT | DT_SINGLELINE, 50 - 12, 5, 8},
      {DT_VCENTER | DT_SINGLELINE, 10, 5 + (30 - 8) / 2, 19},
      {DT_CENTER | DT_VCENTER, 10 + 14, 5, 8},  // vertical centring needs DT_SINGLELINE
  };
  for (const Case& k : cases) {
    // Cleared to white for each case, so ink from a previous alignment cannot match.
    c.Fill(RGB(255, 255, 255));
    RECT r{10, 5, 50, 35};
    EXPECT_EQ(DrawTextW(c.dc(), u"AB", 2, &r, k.format), k.ret) << k.format;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool ink = x >= k.x && x < k.x + 12 && y >= k.y && y < k.y + 8;
        ASSERT_EQ(c.Red(x, y), ink) << "format " << k.format << " at " << x << "," << y;
      }
  }
}

// The rectangle is 20 wide and 4 tall while the cells are 8 tall. Ink must stop at column 20 and
// at row 4.
TEST(GdiTestFont, DrawTextClipsToItsRectangle) {
  TextCanvas c(60, 20, Log(-8));
  RECT r{0, 0, 20, 4};
  DrawTextW(c.dc(), u"ABCDEFGH", 8, &r, DT_SINGLELINE);
  EXPECT_TRUE(c.Red(19, 3));
  EXPECT_FALSE(c.Red(20, 3));
  EXPECT_FALSE(c.Red(5, 4));
}

// The Chinese face, a dialog face and an unknown face must all resolve to a font 12 to 20 pixels
// tall. Its glyph for 错 must have partial coverage, and its advance must be at least 11.
TEST(GdiRealFont, ChineseFacesMapToACjkFontAndDrawInTheColourAsked) {
  for (const std::u16string face : {u"微软雅黑", u"MS Shell Dlg", u"No Such Face"}) {
    const auto f = bp::gdi::ResolveFace(Log(-12, face));
    EXPECT_GE(f->Height(), 12);
    EXPECT_LE(f->Height(), 20);
    // A CJK glyph, full width and anti-aliased: not one of the test font's solid blocks.
    const std::vector<std::uint8_t>& cov = f->GetGlyph(U'错').coverage;
    EXPECT_TRUE(std::any_of(cov.begin(), cov.end(), [](std::uint8_t v) { return v > 0 && v < 255; }));
    EXPECT_GE(f->Advance(U'错'), 11);
  }
  TextCanvas c(120, 40, Log(-12, u"微软雅黑"));
  SetTextColor(c.dc(), RGB(102, 102, 102));
  RECT r{10, 10, 110, 30};
  DrawTextW(c.dc(), u"程序崩溃啦", 5, &r, DT_SINGLELINE);
  int dark = 0, outside = 0, foreign = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const COLORREF p = c.At(x, y);
      if (p == RGB(255, 255, 255)) continue;
      const bool in = x >= 10 && x < 110 && y >= 10 && y < 30;
      outside += !in;
      if (GetRValue(p) <= 120) ++dark;  // near the grey asked for (thin strokes are anti-aliased)
      // Anti-aliased edges blend the grey into white: every channel equal and between the two.
      if (GetRValue(p) != GetGValue(p) || GetGValue(p) != GetBValue(p) || GetRValue(p) < 102) ++foreign;
    }
  EXPECT_GT(dark, 30);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(foreign, 0);
  SIZE sz;
  GetTextExtentPoint32W(c.dc(), u"程序崩溃啦", 5, &sz);
  // Five full-width characters at 11 to 14 pixels each.
  EXPECT_GE(sz.cx, 5 * 11);  // full-width characters
  EXPECT_LE(sz.cx, 5 * 14);
  bp::test::SavePng(c.surface(), "gdi_real_font");
}

// Counts the inked pixels of the same string. Bold strokes and an underline must both add ink.
TEST(GdiRealFont, WeightAndUnderlineChangeTheInk) {
  auto ink = [](const LOGFONTW& lf) {
    TextCanvas c(80, 30, lf);
    TextOutW(c.dc(), 2, 2, u"反馈Ab", 4);
    int n = 0;
    for (int y = 0; y < 30; ++y) n += c.InkInRow(y, 0, 80);
    return n;
  };
  const int normal = ink(Log(-14, u"微软雅黑", FW_NORMAL));
  EXPECT_GT(ink(Log(-14, u"微软雅黑", FW_BOLD)), normal);
  LOGFONTW under = Log(-14, u"微软雅黑");
  under.lfUnderline = 1;
  EXPECT_GT(ink(under), normal);
}

// Heights at both ends of int, −5000, and a width of INT_MIN must still give a font whose height
// is above 0 and at most 4096.
TEST(GdiTestFont, AbsurdHeightsAreCapped) {
  for (const std::u16string& face : {std::u16string(testfont::kFace), std::u16string(u"微软雅黑")}) {
    for (int h : {-0x7FFFFFFF - 1, 0x7FFFFFFF, -5000}) {
      LOGFONTW lf = Log(h, face);
      lf.lfWidth = -0x7FFFFFFF - 1;
      HFONT f = CreateFontIndirectW(&lf);
      ASSERT_NE(f, nullptr);
      Canvas c(8, 8);
      HGDIOBJ old = SelectObject(c.dc(), f);
      TEXTMETRICW tm;
      GetTextMetricsW(c.dc(), &tm);
      EXPECT_LE(tm.tmHeight, 4096);
      EXPECT_GT(tm.tmHeight, 0);
      SelectObject(c.dc(), old);
      DeleteObject(f);
    }
  }
}
