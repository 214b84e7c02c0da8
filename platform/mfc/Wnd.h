// CWnd: a C++ object bound to a window. Binding (Attach, SubclassWindow, Create) puts the pair in
// the process-wide handle map; a subclassed window's messages then run through WindowProc, which
// dispatches them through the message map and passes the rest to the window's original procedure.
//
// Threads: a CWnd's window and its handlers belong to the thread that created the window. The
// thin wrappers of sendable calls (SendMessage, PostMessage, GetSafeHwnd, GetWindowRect, ...) may
// be called from any thread while the window exists; FromHandle's temporaries are per thread.
#pragma once
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/String.h"
#include "platform/win32/windows.h"

class CDataExchange;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  // Destroys a window still bound to the object.
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The bound object of `hWnd`, else a temporary wrapper (see Temp.h); null for a null handle.
  static CWnd* FromHandle(HWND hWnd);
  // The bound object only.
  static CWnd* FromHandlePermanent(HWND hWnd);

  // Binds and routes the window's messages through this object; runs PreSubclassWindow first.
  BOOL SubclassWindow(HWND hWnd);

  // Creates the window and subclasses it (PreSubclassWindow runs before CreateEx returns).
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // A message a child sent to this window about itself (WM_DRAWITEM): TRUE when handled here.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The framework's loop step: PreTranslateMessage of the target window and then of each parent
  // up to and including hWndStop (or to the top); TRUE as soon as one of them takes the message.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The current message, handed to the window's original procedure.
  LRESULT Default();

  // Geometry and state
  BOOL ShowWindow(int nCmdShow);
  CWnd* SetFocus();
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  BOOL IsIconic() const;
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
  DWORD GetStyle() const;
  // FALSE when the style already was so.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd);

  // Text, icon
  void GetWindowText(CString& rString) const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);

  // Relatives
  CWnd* GetParent() const;

  // Dialog data (CDialog calls them; any window may use them).
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

 protected:
  // Runs after binding and before the window procedure is replaced.
  virtual void PreSubclassWindow();

  WNDPROC m_pfnSuper = nullptr;  // the window's own procedure, for default processing

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  void OnFinalNcDestroy();
};

// The window procedure of every subclassed window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
