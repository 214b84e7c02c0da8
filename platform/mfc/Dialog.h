// CDialog: a dialog made from an RT_DIALOG template resource and run modally by DoModal, which
// creates it modeless and runs its own message loop until EndDialog (as the framework does).
// The dialog has no owner: the parent given is the framework's, and nothing here uses it.
// All members run on the thread that runs the dialog.
#pragma once
#include "platform/mfc/Wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  explicit CDialog(UINT nIDTemplate, CWnd* = nullptr) : m_nIDHelp(nIDTemplate) {}

  // Runs the dialog until EndDialog; returns EndDialog's value, or -1 when the dialog could not be
  // created or the loop met WM_QUIT (which is posted again for the enclosing loop).
  // The window is destroyed before DoModal returns.
  virtual INT_PTR DoModal();
  // Ends the modal loop after the current message. The dialog's thread only.
  void EndDialog(int nResult);

  // Binds the controls (UpdateData(FALSE) -> DoDataExchange); TRUE lets the dialog manager set focus.
  virtual BOOL OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
  }
  virtual void OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
  }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // Runs dialog-manager keyboard handling (IsDialogMessageW) for keys aimed at this dialog.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp;  // the template id

 protected:
  BOOL m_bEndModal = FALSE;
  INT_PTR m_nModalResult = -1;
  BOOL m_bInModalLoop = FALSE;

  DECLARE_MESSAGE_MAP()
};
