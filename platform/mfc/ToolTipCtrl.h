// CToolTipCtrl: the "tooltips_class32" common control, a popup owned by a window.
// Window's thread only.
#pragma once
#include "platform/mfc/Wnd.h"

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0) {
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | dwStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
  }
  // The whole of pWnd is the tool, identified by its handle: a rectangle or an id of its own
  // (lpRectTool, nIDTool) is not offered.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACKW, LPCRECT = nullptr, UINT_PTR = 0) {
    return SendTool(TTM_ADDTOOLW, pWnd, lpszText) ? TRUE : FALSE;
  }
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR = 0) { SendTool(TTM_UPDATETIPTEXTW, pWnd, lpszText); }
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  // dwDuration names which delay (TTDT_AUTOMATIC, ...), iTime is its length in milliseconds.
  void SetDelayTime(DWORD dwDuration, int iTime) {
    SendMessage(TTM_SETDELAYTIME, static_cast<WPARAM>(dwDuration), MAKELPARAM(iTime, 0));
  }

 private:
  // Sends a tool message about pWnd, a tool identified by its handle; 0 without a window.
  LRESULT SendTool(UINT message, CWnd* pWnd, LPCTSTR lpszText) {
    if (!pWnd) return 0;
    TOOLINFOW ti;
    ti.uFlags = TTF_IDISHWND;
    CWnd* parent = pWnd->GetParent();
    ti.hwnd = parent ? parent->m_hWnd : pWnd->m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    ti.lpszText = const_cast<LPWSTR>(lpszText);
    return SendMessage(message, 0, reinterpret_cast<LPARAM>(&ti));
  }
};
