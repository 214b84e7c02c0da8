// CWnd: a C++ object bound to a window. Binding (Attach, SubclassWindow, Create) puts the pair in
// the process-wide handle map; a subclassed window's messages then run through WindowProc, which
// dispatches them through the message map and passes the rest to the window's original procedure.
//
// Threads: a CWnd's window and its handlers belong to the thread that created the window. The
// thin wrappers of sendable calls (SendMessage, PostMessage, GetSafeHwnd, GetWindowRect, ...) may
// be called from any thread while the window exists; FromHandle's temporaries are per thread.
#pragma once
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Gdi.h"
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

  HWND GetSafeHwnd() const { return m_hWnd; }

  // The bound object of `hWnd`, else a temporary wrapper (see Temp.h); null for a null handle.
  static CWnd* FromHandle(HWND hWnd);
  // The bound object only.
  static CWnd* FromHandlePermanent(HWND hWnd);

  // Binds and routes the window's messages through this object; runs PreSubclassWindow first.
  BOOL SubclassWindow(HWND hWnd);

  // Creates the window and subclasses it (PreSubclassWindow runs before CreateEx returns).
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu);
  BOOL DestroyWindow();

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }
  // The message map first; WM_COMMAND also the application's map when this is the main window;
  // WM_DRAWITEM the drawn control's OnChildNotify; the rest DefWindowProc.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A message a child sent to this window about itself (WM_DRAWITEM): TRUE when handled here.
  virtual BOOL OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
  virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }
  // The framework's loop step: PreTranslateMessage of the target window and then of each parent
  // up to and including hWndStop (or to the top); TRUE as soon as one of them takes the message.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The current message, handed to the window's original procedure.
  LRESULT Default();

  // Geometry and state
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    if (lpRect) MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
  }
  void GetWindowRect(LPRECT lpRect) const {
    if (lpRect && !::GetWindowRect(m_hWnd, lpRect)) *lpRect = RECT{};
  }
  void GetClientRect(LPRECT lpRect) const {
    if (lpRect && !::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{};
  }
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  // FALSE when the style already was so.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd) { return ModifyStyleBits(GWL_STYLE, dwRemove, dwAdd); }
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd) { return ModifyStyleBits(GWL_EXSTYLE, dwRemove, dwAdd); }

  // Text, icon
  void GetWindowText(CString& rString) const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
  }

  // Relatives
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

  // Dialog data (CDialog calls them; any window may use them).
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

 protected:
  // Runs after binding and before the window procedure is replaced.
  virtual void PreSubclassWindow() {}

  WNDPROC m_pfnSuper = nullptr;  // the window's own procedure, for default processing

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  BOOL ModifyStyleBits(int index, DWORD dwRemove, DWORD dwAdd);
  // Takes the object out of the handle map and forgets the window.
  void Unbind();
};

// The window procedure of every subclassed window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
