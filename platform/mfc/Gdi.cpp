/*
 * Out-of-line bodies of the drawing wrappers. Bitmap loading and creation pass the new handle to
 * Attach, so a failure leaves the old object in place; CPaintDC pairs BeginPaint with EndPaint.
 */
#include "platform/mfc/Gdi.h"

#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
  return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<int>(nIDResource))));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  const RECT r{x, y, x + cx, y + cy};
  // The brush is made for this one fill and deleted right after.
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, &r, brush);
  ::DeleteObject(brush);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  if (m_hWnd) ::EndPaint(m_hWnd, &m_ps);
  // Detach so that ~CDC does not DeleteDC the paint DC, which EndPaint has already released.
  Detach();
}
