/*
 * Draws a progress bar from two bitmaps over its parent's background. SetSkin loads the track and
 * fill bitmaps, sizes the control to the track and centres the fill inside it. OnPaint composes
 * the parent background, track, fill and optional percentage off screen and shows them in one
 * blit. Magenta pixels of both bitmaps are transparent, and the fill length follows GetPos within
 * GetRange.
 */
#include "ui/ImgProgress.h"
#include "ui/OffscreenSurface.h"
#include "ui/ParentBackground.h"

#include <algorithm>

namespace {
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr UINT kTrackBitmap = 132;
constexpr UINT kFillBitmap = 133;
// An owner that shows the percentage but leaves its colour unset gets plain black text.
constexpr COLORREF kDefaultPercentColour = RGB(0, 0, 0);

// Zero size for a null handle or a failed GetObjectW.
SIZE BitmapSize(HBITMAP hBitmap) {
  BITMAP bm{};
  if (hBitmap == nullptr || ::GetObjectW(hBitmap, sizeof(bm), &bm) == 0) return SIZE{};
  return SIZE{bm.bmWidth, bm.bmHeight};
}
}  // namespace

IMPLEMENT_DYNAMIC(CImgProgress, CProgressCtrl)

BEGIN_MESSAGE_MAP(CImgProgress, CProgressCtrl)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CImgProgress::CImgProgress() = default;

CImgProgress::~CImgProgress() { FreeBitmaps(); }

void CImgProgress::FreeBitmaps() {
  if (m_hBkBitmap != nullptr) ::DeleteObject(m_hBkBitmap);
  if (m_hFillBitmap != nullptr) ::DeleteObject(m_hFillBitmap);
  m_hBkBitmap = nullptr;
  m_hFillBitmap = nullptr;
}

BOOL CImgProgress::SetSkin() {
  // A second call replaces the bitmaps instead of leaking the first pair.
  FreeBitmaps();
  m_hBkBitmap = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kTrackBitmap));
  m_hFillBitmap = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kFillBitmap));

  const SIZE track = BitmapSize(m_hBkBitmap);
  // An empty track leaves the window size alone and m_rcBar empty, so nothing is painted.
  if (GetSafeHwnd() != nullptr && track.cx > 0 && track.cy > 0)
    SetWindowPos(nullptr, 0, 0, track.cx, track.cy, SWP_NOZORDER | SWP_NOMOVE);
  m_rcBar = RECT{0, 0, track.cx, track.cy};

  const SIZE fill = BitmapSize(m_hFillBitmap);
  // A 200x20 track and a 180x12 fill give m_rcFill (10,4)-(190,16).
  const LONG dx = (track.cx - fill.cx) / 2;
  const LONG dy = (track.cy - fill.cy) / 2;
  m_rcFill = RECT{dx, dy, dx + fill.cx, dy + fill.cy};
  return m_hBkBitmap != nullptr && m_hFillBitmap != nullptr;
}

// Range 0..200, position 30, fill 150 wide: 150/200 = 0.75, times 30 = 22.5, truncated to 22.
// Positions past upper clamp to fillWidth; positions below lower give 0.
int CImgProgress::FillLength(int pos, int lower, int upper, int fillWidth) {
  if (upper == lower || fillWidth <= 0) return 0;
  // Quotient first, then the product, both in double precision, truncated toward zero.
  const double len = (static_cast<double>(pos) - lower) * (static_cast<double>(fillWidth) / (static_cast<double>(upper) - lower));
  if (!(len > 0)) return 0;
  return static_cast<int>(std::min(len, static_cast<double>(fillWidth)));
}

// Erasing is skipped; OnPaint blits the whole composed bar.
BOOL CImgProgress::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CImgProgress::OnPaint() {
  CPaintDC dc(this);
  const int w = m_rcBar.right - m_rcBar.left;
  const int h = m_rcBar.bottom - m_rcBar.top;

  // Before SetSkin the drawing rectangle is empty and there is nothing to paint into.
  OffscreenSurface surface(&dc, w, h);
  if (!surface.Ready()) return;
  // The parent background comes first so the magenta parts of the track and fill show it.
  DrawParentBackground(surface.DC());
  DrawTrack(surface.DC());
  DrawFill(surface.DC());
  if (m_bShowPercent) DrawPercent(surface.DC());
  surface.ShowOn(&dc);
}

void CImgProgress::DrawParentBackground(CDC* pDC) { ::DrawParentBackground(this, pDC); }

void CImgProgress::DrawTrack(CDC* pDC) {
  if (m_hBkBitmap == nullptr) return;
  CDC bmpDC;
  if (!bmpDC.CreateCompatibleDC(pDC)) return;
  HGDIOBJ hOld = ::SelectObject(bmpDC.GetSafeHdc(), m_hBkBitmap);
  const int w = m_rcBar.right - m_rcBar.left;
  const int h = m_rcBar.bottom - m_rcBar.top;
  pDC->TransparentBlt(0, 0, w, h, &bmpDC, 0, 0, w, h, kMagenta);
  ::SelectObject(bmpDC.GetSafeHdc(), hOld);
}

void CImgProgress::DrawFill(CDC* pDC) {
  if (m_hFillBitmap == nullptr) return;
  int lower = 0, upper = 0;
  GetRange(lower, upper);
  const int fw = m_rcFill.right - m_rcFill.left;
  const int fh = m_rcFill.bottom - m_rcFill.top;
  const int len = FillLength(GetPos(), lower, upper, fw);
  if (len <= 0 || fh <= 0) return;
  // A 22-pixel fill takes columns 0..10 from the bitmap's left end and its last 11 columns for the
  // right half.
  const int half = len / 2;
  const int rest = len - half;

  // Both ends of the fill bitmap, nothing stretched: the rounded ends show at every length.
  CDC bmpDC;
  if (!bmpDC.CreateCompatibleDC(pDC)) return;
  HGDIOBJ hOld = ::SelectObject(bmpDC.GetSafeHdc(), m_hFillBitmap);
  if (half > 0) pDC->TransparentBlt(m_rcFill.left, m_rcFill.top, half, fh, &bmpDC, 0, 0, half, fh, kMagenta);
  if (rest > 0) pDC->TransparentBlt(m_rcFill.left + half, m_rcFill.top, rest, fh, &bmpDC, fw - rest, 0, rest, fh, kMagenta);
  ::SelectObject(bmpDC.GetSafeHdc(), hOld);
}

void CImgProgress::DrawPercent(CDC* pDC) {
  int lower = 0, upper = 0;
  GetRange(lower, upper);
  if (upper == lower) return;  // an empty range has no meaningful percentage
  // 64-bit so (pos - lower) * 100 cannot overflow an int; position 30 of 0..200 shows 15%.
  const long long percent = (static_cast<long long>(GetPos()) - lower) * 100 / (static_cast<long long>(upper) - lower);
  CString text;
  text.Format(u"%d%%", static_cast<int>(percent));
  pDC->SetTextColor(m_clrPercent == CLR_INVALID ? kDefaultPercentColour : m_clrPercent);
  pDC->SetBkMode(TRANSPARENT);
  RECT rc = m_rcBar;
  pDC->DrawText(text, &rc, DT_CENTER | DT_VCENTER);
}
