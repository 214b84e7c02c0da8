#include "platform/mfc/Dialog.h"

#include "platform/mfc/WinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// A dialog that did not place itself during its initialisation opens centred on the work area,
// like the framework's dialogs without an owner.
void CenterIfNotMoved(HWND hWnd, const RECT& before) {
  if (!::IsWindow(hWnd) || (::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD)) return;
  RECT now{};
  ::GetWindowRect(hWnd, &now);
  if (now.left != before.left || now.top != before.top) return;
  RECT area{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return;
  int w = now.right - now.left, h = now.bottom - now.top;
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;  // the dialog manager's defaults apply
  auto* dlg = reinterpret_cast<CDialog*>(lParam);  // DoModal's own object, not bound yet
  if (!dlg->SubclassWindow(hWnd)) return TRUE;
  RECT before{};
  ::GetWindowRect(hWnd, &before);
  INT_PTR result = dlg->OnInitDialog();
  CenterIfNotMoved(hWnd, before);
  return result;
}

}  // namespace

INT_PTR CDialog::DoModal() {
  if (m_hWnd || m_bInModalLoop) return -1;
  m_bEndModal = FALSE;
  m_nModalResult = -1;
  HWND hWnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<int>(m_nIDHelp)), nullptr,
                                   &DialogProc, reinterpret_cast<LPARAM>(this));
  if (!hWnd || m_hWnd != hWnd) {
    if (hWnd && ::IsWindow(hWnd)) ::DestroyWindow(hWnd);
    return -1;
  }

  if (!m_bEndModal && !::IsWindowVisible(m_hWnd)) ShowWindow(SW_SHOWNORMAL);
  m_bInModalLoop = TRUE;
  // Until EndDialog, the window's end or WM_QUIT.
  MSG msg;
  if (bp::mfc::RunMessageLoop(msg, m_hWnd, [this] { return !m_bEndModal && m_hWnd; }, nullptr) == 0) {
    ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the loop outside
    m_nModalResult = -1;
  }
  m_bInModalLoop = FALSE;

  if (m_hWnd) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    DestroyWindow();
  }
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bEndModal = TRUE;
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop if the queue is empty
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg || !m_hWnd) return FALSE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}
