/*
 * Paints a static label off screen in layers: the parent's background and an optional icon, then
 * the text, wrapped per character by WrapText, in a font GetLabelFont builds once. The text lives
 * in m_strText, which also answers WM_GETTEXT and WM_GETTEXTLENGTH. Hover tracking through
 * HoverTracker switches the colour to m_clrHover when m_bHoverColor is set. DrawLabel grows the
 * window when its lines need more height.
 */
#include "ui/StaticEx.h"

#include "ui/HoverTracker.h"
#include "ui/OffscreenSurface.h"
#include "ui/ParentBackground.h"
#include "ui/TextAnswer.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {
constexpr UINT kHoverMs = 10;
constexpr int kDefaultFontHeight = -12;
constexpr int kIconGap = 6;  // icon width + this much leaves the text area
constexpr std::u16string_view kFaceName = u"微软雅黑";
// Ten typical characters: their mean width is the label's average character width.
constexpr const char16_t* kMeasureText = u"测试用汉字来获取宽度";

int LineWidth(CDC* pDC, const CString& line) {
  CRect rc(0, 0, 0, 0);
  pDC->DrawText(line, &rc, DT_CALCRECT | DT_SINGLELINE);
  return rc.Width();
}
}  // namespace

IMPLEMENT_DYNAMIC(CStaticEx, CStatic)

BEGIN_MESSAGE_MAP(CStaticEx, CStatic)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSEHOVER, &CStaticEx::OnMouseHover)
  ON_MESSAGE(WM_GETTEXT, &CStaticEx::OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, &CStaticEx::OnGetTextLength)
  ON_MESSAGE(WM_MOUSELEAVE, &CStaticEx::OnMouseLeave)
END_MESSAGE_MAP()

CStaticEx::CStaticEx() = default;
CStaticEx::~CStaticEx() = default;

// Copies the template's text before the class takes over, since from then on m_strText is what is
// painted and what the text messages return.
void CStaticEx::PreSubclassWindow() {
  GetWindowText(m_strText);
  CStatic::PreSubclassWindow();
}

void CStaticEx::OnPaint() {
  CPaintDC dc(this);
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  const int w = rcWnd.Width();
  const int h = rcWnd.Height();

  OffscreenSurface surface(&dc, w, h);
  if (!surface.Ready()) return;
  DrawBackground(surface.DC());
  DrawLabel(surface.DC());
  surface.ShowOn(&dc);
}

void CStaticEx::DrawBackground(CDC* pDC) {
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  // Saved and restored so whatever the parent drawing changes in the DC does not reach the icon
  // and text.
  const int saved = pDC->SaveDC();
  ::DrawParentBackground(this, pDC);
  pDC->RestoreDC(saved);

  // The icon sits 3 pixels in from the chosen side, centred vertically. An image list wins over
  // m_hIcon, which is drawn at 16x16.
  const int x = m_bIconRight ? rcWnd.Width() - m_nIconWidth - 3 : 3;
  const int y = (rcWnd.Height() - m_nIconHeight) / 2;
  if (m_imgIcon.GetSafeHandle() != nullptr) {
    m_imgIcon.Draw(pDC, m_nIconImage, CPoint(x, y), ILD_TRANSPARENT);
  } else if (m_hIcon != nullptr) {
    ::DrawIconEx(pDC->GetSafeHdc(), x, y, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
  }
}

// Built once from the control's font, or SYSTEM_FONT. Height is -12 unless m_nFontHeight is set,
// weight is kept for -1, width and underline change only when nonzero, and the face is fixed.
CFont* CStaticEx::GetLabelFont() {
  if (m_font.GetSafeHandle() != nullptr) return &m_font;
  HFONT hBase = GetSafeHwnd() != nullptr ? reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)) : nullptr;
  if (hBase == nullptr) hBase = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  ::GetObjectW(hBase, sizeof(lf), &lf);
  lf.lfHeight = m_nFontHeight != 0 ? m_nFontHeight : kDefaultFontHeight;
  if (m_nFontWeight != -1) lf.lfWeight = m_nFontWeight;
  if (m_nFontWidth != 0) lf.lfWidth = m_nFontWidth;
  if (m_bUnderline != 0) lf.lfUnderline = static_cast<BYTE>(m_bUnderline & 0xFF);
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
  std::copy(kFaceName.begin(), kFaceName.end(), lf.lfFaceName);
  m_font.CreateFontIndirect(&lf);
  return &m_font;
}

int CStaticEx::DrawLabel(CDC* pDC) {
  CRect rcText;
  GetClientRect(&rcText);
  // The icon and a 6-pixel gap come off the icon's side of the text area.
  if (m_nIconWidth != 0) {
    if (m_bIconRight)
      rcText.right -= m_nIconWidth + kIconGap;
    else
      rcText.left += m_nIconWidth + kIconGap;
  }

  const DWORD style = GetStyle();
  // SS_CENTER centres both ways; SS_PATHELLIPSIS and SS_CENTERIMAGE force one line per rectangle.
  UINT format = DT_WORDBREAK;
  if (style & SS_CENTER)
    format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
  else if (style & SS_RIGHT)
    format = DT_RIGHT | DT_WORDBREAK;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  if (style & SS_PATHELLIPSIS) format |= DT_PATH_ELLIPSIS | DT_SINGLELINE;
  if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;

  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_bHoverColor && m_bHover ? m_clrHover : m_clrText);
  CFont* pOldFont = pDC->SelectObject(GetLabelFont());

  // Measures ten characters: a 160-pixel width gives an average of 16, and the line height is that
  // string's height.
  CRect rcMeasure(0, 0, 0, 0);
  pDC->DrawText(kMeasureText, &rcMeasure, DT_CALCRECT | DT_SINGLELINE);
  const int avgWidth = rcMeasure.Width() / 10;
  const int lh = rcMeasure.Height();
  const int areaWidth = rcText.Width();
  const int step = lh + m_nLineSpacing;

  // Nothing is drawn when not even one average character fits.
  if (avgWidth > areaWidth) {
    pDC->SelectObject(pOldFont);
    return 0;
  }

  const std::vector<CString> lines =
      WrapText(m_strText, areaWidth, [pDC](const CString& line) { return LineWidth(pDC, line); });
  CRect rcLine(rcText.left, rcText.top, rcText.right, rcText.top + lh);
  for (const CString& line : lines) {
    pDC->DrawText(line, &rcLine, format);  // clipped to the line's rectangle
    rcLine.OffsetRect(0, step);
  }
  pDC->SelectObject(pOldFont);

  // Height for n lines is lh + (lh + spacing) * (n - 1), so lh 16, spacing 3 and three lines need
  // 54. The window only grows, moved in parent coordinates.
  const int needed = lh + step * (static_cast<int>(lines.size()) - 1);
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  if (rcWnd.Height() < needed) {
    if (CWnd* pParent = GetParent()) pParent->ScreenToClient(&rcWnd);
    MoveWindow(rcWnd.left, rcWnd.top, rcWnd.Width(), needed, TRUE);
  }
  return 0;
}

// With areaWidth 100 and 30-pixel characters, "abcd" becomes "abc" (90) and "d", because "abcd"
// measures 120.
std::vector<CString> CStaticEx::WrapText(const CString& text, int areaWidth,
                                         const std::function<int(const CString&)>& measure) {
  std::vector<CString> lines(1);
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    const char16_t ch = text[i];
    if (ch == u'\r') continue;
    if (ch == u'\n') {
      lines.emplace_back();
      continue;
    }
    CString& line = lines.back();
    const CString before = line;
    line += ch;
    // A character wider than the whole area stays alone on its line (clipped there): breaking
    // before it would hand it to the next line again, for ever.
    if (!before.IsEmpty() && measure(line) > areaWidth) {
      line = before;
      CString next;
      next += ch;
      lines.push_back(next);
    }
  }
  return lines;
}

BOOL CStaticEx::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

BOOL CStaticEx::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
  if (m_bHandCursor) ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  return TRUE;  // without the hand, the label sets nothing and still counts the cursor as set
}

void CStaticEx::OnMouseMove(UINT /*nFlags*/, CPoint /*point*/) {
  // Default() passes the move on to the default window procedure after tracking is requested.
  HoverTracker(this, m_bHover, m_bTracking).OnMove(kHoverMs);
  Default();
}

LRESULT CStaticEx::OnMouseHover(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  HoverTracker(this, m_bHover, m_bTracking).OnHover();
  return 0;
}

LRESULT CStaticEx::OnMouseLeave(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  HoverTracker(this, m_bHover, m_bTracking).OnLeave();
  return 0;
}

LRESULT CStaticEx::OnGetText(WPARAM wParam, LPARAM lParam) { return AnswerGetText(m_strText, wParam, lParam); }

LRESULT CStaticEx::OnGetTextLength(WPARAM, LPARAM) { return m_strText.GetLength(); }
