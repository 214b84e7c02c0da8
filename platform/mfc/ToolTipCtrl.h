// CToolTipCtrl: the "tooltips_class32" common control, a popup owned by a window.
// Window's thread only.
#pragma once
#include "platform/mfc/Wnd.h"

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  CToolTipCtrl() = default;
  ~CToolTipCtrl() override = default;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  // The whole of pWnd is the tool, identified by its handle: a rectangle or an id of its own
  // (lpRectTool, nIDTool) is not offered.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACKW, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void RelayEvent(LPMSG lpMsg);
  void SetDelayTime(DWORD dwDuration, int iTime);
};
