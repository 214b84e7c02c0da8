// CDataExchange and DDX_Control: binding a dialog's controls to their C++ objects.
#pragma once
#include "platform/mfc/Wnd.h"

class CDataExchange {
 public:
  explicit CDataExchange(CWnd* pDlgWnd) : m_pDlgWnd(pDlgWnd) {}

  CWnd* m_pDlgWnd;
  // Set when an exchange could not be done (a missing control); UpdateData then returns FALSE.
  // The framework raised an exception here; failures are values in this layer.
  BOOL m_bFailed = FALSE;
};

// Subclasses the dialog's item nIDC with rControl the first time (so rControl's PreSubclassWindow
// runs); a control bound already is left alone. A missing item marks the exchange failed.
inline void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (!pDX || rControl.m_hWnd) return;
  HWND item = pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  if (!item || !rControl.SubclassWindow(item)) pDX->m_bFailed = TRUE;
}
