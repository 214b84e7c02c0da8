// CWinApp, the application object, and the framework's global accessors.
// One CWinApp exists per program, constructed at static initialisation; the framework's entry
// (AfxWinMain, called by main) runs its InitInstance and then, when that returns nonzero, its
// message loop. The accessors may be called from any thread; the loop runs on the main thread.
#pragma once
#include <functional>

#include "platform/mfc/CmdTarget.h"

class CWnd;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // The name is the framework's; nothing here reads it.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  // The message loop: ends at WM_QUIT, and posts WM_QUIT itself once idle without a main window.
  // Returns the WM_QUIT exit code.
  int Run();
  // There is no help system; the standard help command does nothing.
  afx_msg void OnHelp() {}

  CWnd* m_pMainWnd = nullptr;  // cleared when that window is destroyed
};

CWinApp* AfxGetApp();
// HINSTANCE is only a token: one program, one resource set.
HINSTANCE AfxGetInstanceHandle();
inline HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
// Nothing to set up on this platform: no hosted controls.
inline void AfxEnableControlContainer() {}
// The framework's entry: InitInstance, then Run when it returned nonzero, else 0.
int AfxWinMain();

namespace bp::mfc {
// The framework's message loop (CWinApp::Run, CDialog::DoModal), while `more` says so. When the
// queue is empty, `idle` runs and the temporaries go, in the outermost loop only: a nested loop
// runs inside a handler that may still hold some. A message is dispatched unless a window from
// its target up to `stop` (or to the top) pre-translates it. Returns 0 at WM_QUIT (then left in
// `msg`), -1 when the queue failed, 1 when `more` ended the loop.
BOOL RunMessageLoop(MSG& msg, HWND stop, const std::function<bool()>& more, const std::function<void()>& idle);
}  // namespace bp::mfc
