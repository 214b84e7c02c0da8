// Text: measuring, drawing, and DrawText's one-line layout (prefixes, alignment, ellipses).
#include <algorithm>
#include <string>

#include "codec/utf.h"
#include "platform/win32/gdi/fonts.h"
#include "platform/win32/gdi/objects.h"

namespace bp::gdi {
namespace {

// Reads the face of the font currently selected into the DC.
const FontFace& FaceOf(const DeviceContext& dc) { return *dc.state.font->face; }

// Converts UTF-16 units to code points, so a surrogate pair counts and advances as one character.
std::u32string CodePoints(LPCWSTR s, int n) { return bp::codec::ToCodePoints(std::u16string_view(s, static_cast<std::size_t>(n))); }

int Width(const FontFace& f, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += f.Advance(c);
  return w;
}

// The same font at `k` device pixels per logical one; height 0 asks for the default 12-pixel cell.
LOGFONTW Scaled(LOGFONTW log, int k) {
  // Height 0 becomes -12 before scaling, so the default cell scales too. The product is taken in
  // long long and then clamped to ±2048. Example: -14 at k=2 gives -28.
  const long long height = log.lfHeight == 0 ? -12 : log.lfHeight;
  log.lfHeight = static_cast<LONG>(std::clamp<long long>(height * k, -2048, 2048));
  log.lfWidth = static_cast<LONG>(std::clamp<long long>(1LL * log.lfWidth * k, -2048, 2048));
  return log;
}

// Draws `text` with the cell's top left at logical (x, y); `clip` (logical) further limits it.
// Layout is the logical face's; on a scaled surface each glyph comes from the face rasterised at
// the device size and is placed at its logical pen position.
void DrawRun(DeviceContext& dc, const std::u32string& text, int x, int y, const RECT* clip) {
  Surface* s = &dc.surface();
  const FontObject& font = *dc.state.font;
  const FontFace& f = *font.face;
  const int k = dc.scale();
  // At scale 1 the logical face is reused. Otherwise a face resolved at the device size supplies
  // the glyph bitmaps.
  const std::shared_ptr<const FontFace> device = k > 1 ? ResolveFace(Scaled(font.log, k)) : font.face;
  const RECT area = clip ? Clip(dc, RECT{dc.SurfaceX(clip->left), dc.SurfaceY(clip->top), dc.SurfaceX(clip->right),
                                         dc.SurfaceY(clip->bottom)})
                        : dc.writable();
  if (IsEmpty(area)) return;
  const int sx = dc.SurfaceX(x), sy = dc.SurfaceY(y);
  const int width = Width(f, text);
  const std::uint32_t color = ToPixel(dc.state.textColor);
  // The baseline is in device pixels. Each glyph's top offset is measured upward from it.
  const int baseline = sy + dc.Device(f.ascent);
  // The pen moves in logical units using the logical face's advances and is converted per glyph,
  // so the device glyphs follow the logical layout.
  int pen = x;
  for (char32_t c : text) {
    const Glyph& g = device->GetGlyph(c);
    const int gx = dc.SurfaceX(pen) + g.left, gy = baseline - g.top;
    const RECT box = Intersect(RECT{gx, gy, gx + g.width, gy + g.height}, area);
    for (int yy = box.top; yy < box.bottom; ++yy) {
      // box lies inside the glyph rectangle, so yy - gy and xx - gx always index within its
      // coverage.
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(yy - gy) * static_cast<std::size_t>(g.width);
      for (int xx = box.left; xx < box.right; ++xx) Blend(*s, xx, yy, color, cov[xx - gx]);
    }
    pen += f.Advance(c);
  }
  if (f.underline) {
    const int top = baseline + dc.Device(f.underlineTop);
    // The underline spans the whole run's logical width, scaled to device pixels.
    const RECT line = Intersect(RECT{sx, top, sx + dc.Device(width), top + dc.Device(f.underlineThickness)}, area);
    for (int yy = line.top; yy < line.bottom; ++yy) std::fill(s->Row(yy) + line.left, s->Row(yy) + line.right, color);
  }
}

// Drops trailing characters until the head plus "..." fits. If nothing fits, the result is "..."
// alone, which can still exceed the limit.
std::u32string EndEllipsis(const FontFace& f, const std::u32string& s, int limit) {
  const std::u32string dots = U"...";
  std::u32string head = s;
  while (!head.empty() && Width(f, head) + Width(f, dots) > limit) head.pop_back();
  return head + dots;
}

}  // namespace

// Joins the text into one line without CR or LF and strips prefix ampersands. Example: "A&&B&c"
// becomes "A&Bc". A trailing lone '&' is dropped by the break. Path ellipsis is laid out as end
// ellipsis, and only when the line is too wide.
std::u32string LayoutLine(const FontFace& f, const std::u32string& text, int limit, UINT format) {
  std::u32string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&x" draws x (the mnemonic is not underlined), "&&" draws "&".
    if (text[i] == U'&' && !(format & DT_NOPREFIX) && ++i == text.size()) break;
    if (text[i] != U'\r' && text[i] != U'\n') line.push_back(text[i]);
  }
  return Width(f, line) > limit && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) ? EndEllipsis(f, line, limit) : line;
}

}  // namespace bp::gdi

using namespace bp::gdi;

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !lptm) return FALSE;
  // Only tmHeight is filled in; the other fields keep what the caller put there.
  lptm->tmHeight = FaceOf(*dc).Height();
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) try {
  DeviceContext* dc = LookupDC(hdc);
  // A null string is accepted only with a count of 0, which measures width 0.
  if (!dc || !psizl || c < 0 || (!lpString && c > 0)) return FALSE;
  const FontFace& f = FaceOf(*dc);
  psizl->cx = Width(f, CodePoints(lpString, c));
  psizl->cy = f.Height();
  return TRUE;
} catch (...) {
  return FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) try {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || c < 0 || (!lpString && c > 0)) return FALSE;
  DrawRun(*dc, CodePoints(lpString, c), x, y, nullptr);
  return TRUE;
} catch (...) {
  return FALSE;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) try {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !lprc || !lpchText || cchText < 0) return 0;
  const FontFace& f = FaceOf(*dc);
  // The limit for ellipsis is the rectangle's width.
  const std::u32string line = LayoutLine(f, CodePoints(lpchText, cchText), lprc->right - lprc->left, format);
  const int w = Width(f, line);
  const int lh = f.Height();  // the fonts have no external leading
  // DT_CALCRECT only measures: it widens or narrows the rectangle to the line and draws nothing.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + w;
    lprc->bottom = lprc->top + lh;
    return lh;
  }
  const bool vcenter = (format & DT_SINGLELINE) && (format & DT_VCENTER);
  // Vertical centring needs DT_SINGLELINE. Example: top 0, bottom 20, height 12 gives y 4.
  const int y = vcenter ? (lprc->top + lprc->bottom - lh) / 2 : lprc->top;
  int x = lprc->left;
  if (format & DT_CENTER) x = (lprc->left + lprc->right - w) / 2;
  else if (format & DT_RIGHT) x = lprc->right - w;
  DrawRun(*dc, line, x, y, lprc);
  // When centred, the result is the text's bottom measured from the top: 4 + 12 - 0 = 16 in the
  // example above.
  return vcenter ? y + lh - lprc->top : lh;
} catch (...) {
  return 0;
}
