/*
 * Holds the DC wrappers' ownership rules: Attach replaces a held DC, and the paint and client DCs
 * give their DC back instead of deleting it.
 */
#include "platform/mfc/Dc.h"

#include "platform/mfc/Wnd.h"

BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  // Attaching the handle already held keeps it; a different handle deletes the old DC first.
  if (m_hDC != hDC) DeleteDC();
  m_hDC = hDC;
  return TRUE;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  const RECT r{x, y, x + cx, y + cy};
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, &r, brush);
  ::DeleteObject(brush);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  if (m_hWnd) ::EndPaint(m_hWnd, &m_ps);
  // Detaching leaves CDC's destructor nothing to delete.
  Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // Detach clears m_hDC, so the window DC is released here and never deleted by CDC.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
