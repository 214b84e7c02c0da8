// CButton: the "Button" window class. An owner-drawn CButton draws itself in DrawItem, which the
// parent's object hands back to it (the parent receives WM_DRAWITEM).
#pragma once
#include "platform/mfc/Wnd.h"

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  // A child window of pParentWnd.
  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, u"Button", lpszCaption, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
  }

  // For BS_OWNERDRAW buttons; the default draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Only WM_DRAWITEM with its DRAWITEMSTRUCT comes here.
  BOOL OnChildNotify(UINT, WPARAM, LPARAM lParam, LRESULT* pResult) override {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *pResult = TRUE;
    return TRUE;
  }
};

// CStatic: the "Static" window class.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
};
