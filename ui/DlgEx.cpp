/*
 * Frames a dialog in a bitmap skin drawn in place of the system caption and border. OnInitDialog
 * removes the system frame and records the work area. SetSkin sizes the window to the skin, cuts
 * the skin's corners out of the window region and rebuilds the close button. Each WM_SIZE recuts
 * the region, repaints and packs the system buttons at the right. OnEraseBkgnd paints the
 * stretched skin, icon and title off screen; OnNcHitTest turns the painted border into resize
 * edges and a drag area; OnSysMaximize toggles between a capped work area and m_rcRestore.
 */
#include "ui/DlgEx.h"

#include <algorithm>
#include <string_view>

#include "ui/OffscreenSurface.h"

namespace {
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr UINT kSkinBitmap = 129;
constexpr char16_t kSkinCaption[] = u"错误反馈";  // the title painted into the skin's caption band
constexpr UINT kCloseStrip = 130;
constexpr int kCornerBlock = 9;  // only these corner blocks of the skin shape the window
constexpr int kTopBand = 3;      // the top resize band, whatever the border
constexpr std::u16string_view kTitleFace = u"微软雅黑";

RECT WorkArea() {
  RECT rc{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
  return rc;
}

// Same-size and stretched copies that skip empty or negative rectangles: a window smaller than
// twice the border would otherwise mirror the skin.
void Copy(CDC* pDst, int x, int y, int w, int h, CDC* pSrc, int sx, int sy) {
  if (w > 0 && h > 0) pDst->BitBlt(x, y, w, h, pSrc, sx, sy, SRCCOPY);
}
void Stretch(CDC* pDst, int x, int y, int w, int h, CDC* pSrc, int sx, int sy, int sw, int sh) {
  if (w > 0 && h > 0 && sw > 0 && sh > 0) pDst->StretchBlt(x, y, w, h, pSrc, sx, sy, sw, sh, SRCCOPY);
}
}  // namespace

IMPLEMENT_DYNAMIC(CDlgEx, CDialog)

BEGIN_MESSAGE_MAP(CDlgEx, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_COMMAND(CDlgEx::kIdSysClose, &CDlgEx::OnSysClose)
  ON_COMMAND(CDlgEx::kIdSysMin, &CDlgEx::OnSysMinimize)
  ON_COMMAND(CDlgEx::kIdSysMax, &CDlgEx::OnSysMaximize)
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgEx::CDlgEx(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}
CDlgEx::~CDlgEx() = default;

BOOL CDlgEx::OnInitDialog() {
  CDialog::OnInitDialog();
  // The skin draws the caption and frame, so the system ones are removed.
  ModifyStyle(WS_CAPTION | DS_MODALFRAME, WS_MINIMIZEBOX);
  ModifyStyleEx(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, 0);

  // The work area at this moment caps the maximized size. m_rcRestore is that area less an eighth
  // on each side, so 1920x1040 at (0,0) gives (240,130)-(1680,910).
  const RECT wa = WorkArea();
  const LONG w = wa.right - wa.left;
  const LONG h = wa.bottom - wa.top;
  m_nMaxWidth = w;
  m_nMaxHeight = h;
  m_rcRestore = RECT{wa.left + w / 8, wa.top + h / 8, wa.right - w / 8, wa.bottom - h / 8};
  return TRUE;
}

BOOL CDlgEx::SetSkin() {
  // Released so the same CBitmap objects can take new handles; the overlay is not reloaded here.
  if (m_bmpBackground.GetSafeHandle() != nullptr) m_bmpBackground.DeleteObject();
  if (m_bmpOverlay.GetSafeHandle() != nullptr) m_bmpOverlay.DeleteObject();
  m_bStretchSkin = TRUE;

  // Without its skin the frame keeps its size, has no region and paints nothing of its own, but
  // it still gets its close button so the window can be closed; the caller learns of it.
  const BOOL skinned = m_bmpBackground.LoadBitmap(kSkinBitmap);
  int bw = 0;
  if (skinned) {
    BITMAP bm{};
    m_bmpBackground.GetBitmap(&bm);
    bw = bm.bmWidth;
    // No WM_SIZE arrives when the size is unchanged, so the region is also applied directly.
    SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
    ApplySkinRegion();
    // The caption is part of the picture, so the window text may stay empty; the taskbar and
    // the window switcher still need a name.
    ::SetDesktopTitle(GetSafeHwnd(), kSkinCaption);
  } else {
    CRect rc;
    GetWindowRect(&rc);
    bw = rc.Width();
    SetWindowRgn(nullptr, TRUE);  // drop the shape of a skin loaded before
    ::SetDesktopTitle(GetSafeHwnd(), nullptr);
  }

  // Rebuilt on every call, with hover, tracking and pressed cleared so the new button starts in
  // its normal cell.
  if (m_btnClose.GetSafeHwnd() != nullptr) {
    if (m_btnClose.m_toolTip.GetSafeHwnd() != nullptr) m_btnClose.m_toolTip.DestroyWindow();
    m_btnClose.DestroyWindow();
    m_btnClose.m_bHover = m_btnClose.m_bTracking = m_btnClose.m_bPressed = FALSE;
  }
  if (m_btnClose.CreateBitmapButton(bw - m_nSysBtnRight, m_nSysBtnTop, kCloseStrip, kIdSysClose, this))
    m_btnClose.SetToolTipText(CString(u"关闭"));
  return skinned;
}

// Starts from the whole window and cuts each magenta pixel of the skin's corner blocks. Right and
// bottom pixels are placed from the window's right and bottom edges, so a 200x150 skin on a
// 400x300 window maps skin pixel (198,2) to (398,2) and (1,146) to (1,296).
void CDlgEx::ApplySkinRegion() {
  if (m_bmpBackground.GetSafeHandle() == nullptr) return;
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  const int W = rcWnd.Width();
  const int H = rcWnd.Height();
  HRGN hRgn = ::CreateRectRgn(0, 0, W, H);

  CDC skinDC;
  if (!skinDC.CreateCompatibleDC(nullptr)) {
    ::DeleteObject(hRgn);
    return;
  }
  CBitmap* pOld = skinDC.SelectObject(&m_bmpBackground);
  BITMAP bm{};
  m_bmpBackground.GetBitmap(&bm);
  const int bw = bm.bmWidth;
  const int bh = bm.bmHeight;

  const auto cut = [&](int x, int y) {
    HRGN hPixel = ::CreateRectRgn(x, y, x + 1, y + 1);
    ::CombineRgn(hRgn, hRgn, hPixel, RGN_DIFF);
    ::DeleteObject(hPixel);
  };
  // Clamped so a skin smaller than the block is not read past its edges.
  const int cols = std::min(kCornerBlock, bw);
  for (int y = 0; y < kCornerBlock && y < bh; ++y) {
    for (int x = 0; x < cols; ++x) {
      if (skinDC.GetPixel(x, y) == kMagenta) cut(x, y);
      if (skinDC.GetPixel(bw - 1 - x, y) == kMagenta) cut(W - 1 - x, y);
    }
  }
  for (int y = std::max(0, bh - kCornerBlock); y < bh; ++y) {
    for (int x = 0; x < cols; ++x) {
      if (skinDC.GetPixel(x, y) == kMagenta) cut(x, H - bh + y);
      if (skinDC.GetPixel(bw - 1 - x, y) == kMagenta) cut(W - 1 - x, H - bh + y);
    }
  }
  skinDC.SelectObject(pOld);
  SetWindowRgn(hRgn, FALSE);  // the window system owns the region from here on
}

BOOL CDlgEx::OnEraseBkgnd(CDC* pDC) {
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  const int W = rcWnd.Width();
  const int H = rcWnd.Height();
  if (W <= 0 || H <= 0) return FALSE;
  if (m_bmpBackground.GetSafeHandle() == nullptr) {
    // No skin (its resource failed to load): a plain dialog face keeps the window and the
    // controls drawn over it legible instead of leaving whatever was on the surface.
    pDC->FillSolidRect(0, 0, W, H, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
  }

  OffscreenSurface surface(pDC, W, H);
  if (!surface.Ready()) return FALSE;
  CDC& memDC = *surface.DC();
  DrawSkin(&memDC, W, H);

  int textX = m_nBorder + 5;
  HICON hIcon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_SMALL, 0));
  if (hIcon != nullptr && m_bShowIcon) {
    // Centred for a 15-pixel height in the caption band, or at y = 6 without a caption height; the
    // title then moves 16 pixels right.
    const int y = m_nCaptionHeight == -1 ? 6 : (m_nCaptionHeight - 15) / 2;
    ::DrawIconEx(memDC.GetSafeHdc(), m_nBorder, y, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
    textX += 16;
  }

  if (m_bShowTitle) {
    CString title;
    GetWindowText(title);
    const int saved = memDC.SaveDC();
    memDC.SetBkMode(TRANSPARENT);
    memDC.SetTextColor(m_clrTitle);
    HFONT hBase = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    if (hBase == nullptr) hBase = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // Height, weight and face replace the base font's. Zeroing the face buffer first keeps the
    // copied name terminated.
    LOGFONTW lf{};
    ::GetObjectW(hBase, sizeof(lf), &lf);
    lf.lfHeight = -12;
    lf.lfWeight = m_nTitleWeight;
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    std::copy(kTitleFace.begin(), kTitleFace.end(), lf.lfFaceName);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* pOldFont = memDC.SelectObject(&font);
    // A caption height of 30 gives t = 9 and text at y = 7; with -1 the quotient is -6, so t = 6.
    int t = (m_nCaptionHeight - 11) / 2;
    if (t < 0) t = 6;
    memDC.TextOut(textX, t - 2, title);
    memDC.SelectObject(pOldFont);
    memDC.RestoreDC(saved);
    font.DeleteObject();
  }

  surface.ShowOn(pDC);
  return TRUE;
}

// Nine-slice drawing: corners are copied 1:1, edges stretched along their length and the centre
// both ways. The top band is t, the caption height, or b when that is -1. For a 200x150 skin with
// b = 4 on a 400-wide window, the top middle stretches skin columns 4..195 over window columns
// 4..395.
void CDlgEx::DrawSkin(CDC* pDC, int W, int H) {
  if (m_bmpBackground.GetSafeHandle() == nullptr) return;
  CDC skinDC;
  if (!skinDC.CreateCompatibleDC(pDC)) return;
  CBitmap* pOld = skinDC.SelectObject(&m_bmpBackground);
  BITMAP bm{};
  m_bmpBackground.GetBitmap(&bm);
  const int bw = bm.bmWidth;
  const int bh = bm.bmHeight;
  const int b = m_nBorder;
  const int t = m_nCaptionHeight == -1 ? b : m_nCaptionHeight;
  CDC* s = &skinDC;

  const auto rightEdge = [&] { Stretch(pDC, W - b, t, b, H - t - b, s, bw - b, t, b, bh - t - b); };
  const auto bottomRow = [&] {
    Copy(pDC, 0, H - b, b, b, s, 0, bh - b);
    Stretch(pDC, b, H - b, W - 2 * b, b, s, b, bh - b, bw - 2 * b, b);
    Copy(pDC, W - b, H - b, b, b, s, bw - b, bh - b);
  };

  if (m_bStretchSkin) {
    Copy(pDC, 0, 0, b, t, s, 0, 0);
    Stretch(pDC, b, 0, W - 2 * b, t, s, b, 0, bw - 2 * b, t);
    Copy(pDC, W - b, 0, b, t, s, bw - b, 0);
    Stretch(pDC, 0, t, b, H - t - b, s, 0, t, b, bh - t - b);
    rightEdge();
    Stretch(pDC, b, t, W - 2 * b, H - t - b, s, b, t, bw - 2 * b, bh - t - b);
    bottomRow();
  } else {
    Copy(pDC, 0, 0, W, H, s, 0, 0);
    Copy(pDC, W - b, 0, b, t, s, bw - b, 0);
    rightEdge();
    bottomRow();
  }
  skinDC.SelectObject(pOld);

  if (m_bmpOverlay.GetSafeHandle() != nullptr) {
    BITMAP om{};
    m_bmpOverlay.GetBitmap(&om);
    CDC overlayDC;
    if (overlayDC.CreateCompatibleDC(pDC)) {
      CBitmap* pOldOverlay = overlayDC.SelectObject(&m_bmpOverlay);
      // Right-aligned to the same W - m_nSysBtnRight line as the system buttons.
      Copy(pDC, W - m_nSysBtnRight - om.bmWidth, m_nSysBtnTop, om.bmWidth, om.bmHeight, &overlayDC, 0, 0);
      overlayDC.SelectObject(pOldOverlay);
    }
  }
}

// A caption height of -1 makes every row caption.
bool CDlgEx::InCaptionBand(int y) const {
  return m_nCaptionHeight == -1 || (y >= 0 && y < m_nCaptionHeight);
}

// Edges are measured in client coordinates. Sides and corners use m_nBorder, the plain top edge
// only kTopBand rows, and below that the caption drags. With b = 4 and a caption of 30, (2,1) is
// HTTOPLEFT, (50,1) HTTOP and (50,10) HTCAPTION.
LRESULT CDlgEx::OnNcHitTest(CPoint point) {
  const LPARAM lParam = MAKELPARAM(point.x, point.y);
  // While maximized, the custom edges and caption are not reported.
  if (m_bMaximized) return DefWindowProc(WM_NCHITTEST, 0, lParam);

  CPoint pt = point;
  ScreenToClient(&pt);
  CRect rcClient;
  GetClientRect(&rcClient);
  const int cw = rcClient.Width();
  const int ch = rcClient.Height();
  const int b = m_nBorder;
  const int c = m_nCaptionHeight;
  const int x = pt.x;
  const int y = pt.y;

  if (!m_bResizable) return InCaptionBand(y) ? HTCAPTION : DefWindowProc(WM_NCHITTEST, 0, lParam);

  const bool left = x >= 0 && x < b;
  const bool right = x >= cw - b && x < cw;
  const bool top = y >= 0 && y < b;
  const bool bottom = y >= ch - b && y < ch;
  if (left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
  if (right) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  if (y >= 0 && y < kTopBand) return HTTOP;
  // With no caption height, everything between the sides below the top band is caption, so
  // HTBOTTOM needs a caption height.
  if (c == -1 || (y >= kTopBand && y < c)) return HTCAPTION;
  if (bottom) return HTBOTTOM;
  return DefWindowProc(WM_NCHITTEST, 0, lParam);
}

void CDlgEx::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  WPARAM edge = 0;
  switch (nHitTest) {
    case HTLEFT: edge = WMSZ_LEFT; break;
    case HTRIGHT: edge = WMSZ_RIGHT; break;
    case HTTOP: edge = WMSZ_TOP; break;
    case HTTOPLEFT: edge = WMSZ_TOPLEFT; break;
    case HTTOPRIGHT: edge = WMSZ_TOPRIGHT; break;
    case HTBOTTOM: edge = WMSZ_BOTTOM; break;
    case HTBOTTOMLEFT: edge = WMSZ_BOTTOMLEFT; break;
    case HTBOTTOMRIGHT: edge = WMSZ_BOTTOMRIGHT; break;
    default: break;
  }
  const LPARAM lParam = MAKELPARAM(point.x, point.y);
  // SC_SIZE plus a WMSZ_ value starts the system's sizing loop from that edge. Both loops return
  // when the drag ends, so the rectangle read next is final.
  if (edge != 0)
    SendMessage(WM_SYSCOMMAND, SC_SIZE + edge, lParam);
  else
    DefWindowProc(WM_NCLBUTTONDOWN, nHitTest, lParam);  // HTCAPTION: the system's move loop
  // The restore rectangle follows the user's last move or resize on the frame.
  GetWindowRect(&m_rcRestore);
}

void CDlgEx::OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
  if (nHitTest == HTCAPTION && m_bResizable) {
    OnSysMaximize();
    return;
  }
  DefWindowProc(WM_NCLBUTTONDBLCLK, nHitTest, MAKELPARAM(point.x, point.y));
}

// While maximized, the caption is not reported as HTCAPTION, so its double click arrives here and
// restores the window.
void CDlgEx::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_bMaximized && InCaptionBand(point.y)) OnSysMaximize();
  DefWindowProc(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(point.x, point.y));
}

// Posted so the system close runs after the button's click handling returns.
void CDlgEx::OnSysClose() { PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }

void CDlgEx::OnSysMinimize() { PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CDlgEx::OnSysMaximize() {
  if (m_bMaximized) {
    MoveWindow(&m_rcRestore, TRUE);
    UpdateMaxButton(FALSE);
  } else {
    // Centred and capped at the size recorded in OnInitDialog: a 2560-wide area with a 1920 cap
    // gives d = 320, spanning 320..2240.
    RECT wa = WorkArea();
    if (wa.right - wa.left > m_nMaxWidth) {
      const LONG d = (wa.right - wa.left - m_nMaxWidth) / 2;
      wa.left += d;
      wa.right -= d;
    }
    if (wa.bottom - wa.top > m_nMaxHeight) {
      const LONG d = (wa.bottom - wa.top - m_nMaxHeight) / 2;
      wa.top += d;
      wa.bottom -= d;
    }
    MoveWindow(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, TRUE);
    UpdateMaxButton(TRUE);
  }
  m_bMaximized = !m_bMaximized;
  // The button has moved away from under the pointer.
  m_btnMax.m_bHover = FALSE;
  m_btnMax.m_bTracking = FALSE;
}

void CDlgEx::UpdateMaxButton(BOOL bMaximized) {
  if (m_btnMax.GetSafeHwnd() == nullptr) return;
  m_btnMax.SetStateBitmap(bMaximized ? &m_bmpRestore : &m_bmpMax, FALSE);
  m_btnMax.SetToolTipText(CString(bMaximized ? u"还原" : u"最大化"));
}

// Buttons are packed right to left from cx - m_nSysBtnRight, each keeping its top and size. With
// cx = 600, an offset of 10 and 30-wide buttons, close sits at 560..590, maximize at 530..560 and
// minimize at 500..530.
void CDlgEx::OnSize(UINT nType, int cx, int cy) {
  DefWindowProc(WM_SIZE, nType, MAKELPARAM(cx, cy));
  if (m_bmpBackground.GetSafeHandle() == nullptr) return;
  ApplySkinRegion();
  Invalidate(TRUE);

  int x = cx - m_nSysBtnRight;
  for (CBtnEx* pBtn : {&m_btnClose, &m_btnMax, &m_btnMin}) {
    if (pBtn->GetSafeHwnd() == nullptr) continue;
    CRect rc;
    pBtn->GetWindowRect(&rc);
    ScreenToClient(&rc);
    pBtn->MoveWindow(x - rc.Width(), rc.top, rc.Width(), rc.Height(), TRUE);
    x -= rc.Width();
  }
}
