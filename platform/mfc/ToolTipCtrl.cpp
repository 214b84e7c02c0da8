/*
 * Tooltip members. A tool is always a whole window identified by its handle: ToolOf fills a
 * TOOLINFOW for it, which is sent with the matching tooltip message. Create makes a topmost popup
 * owned by the given window.
 */
#include "platform/mfc/ToolTipCtrl.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {

TOOLINFOW ToolOf(CWnd* pWnd) {
  TOOLINFOW ti;
  ti.uFlags = TTF_IDISHWND;
  CWnd* parent = pWnd->GetParent();
  // The window that receives the tool's notifications is pWnd's parent when it has one, otherwise
  // pWnd itself.
  ti.hwnd = parent ? parent->m_hWnd : pWnd->m_hWnd;
  ti.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
  return ti;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | dwStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT, UINT_PTR) {
  if (!pWnd) return FALSE;
  TOOLINFOW ti = ToolOf(pWnd);
  // LPSTR_TEXTCALLBACKW passes through unchanged, so the tip text can be asked for later.
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  // TTM_ADDTOOLW returns nonzero on success, which becomes TRUE.
  return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) ? TRUE : FALSE;
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR) {
  if (!pWnd) return;
  TOOLINFOW ti = ToolOf(pWnd);
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Hands a mouse message to the control so it can show or hide tips over its tools.
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }

// dwDuration names which delay (TTDT_AUTOMATIC, ...), iTime is its length in milliseconds.
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
  // iTime goes into the low word of lParam and is cut to 16 bits.
  SendMessage(TTM_SETDELAYTIME, static_cast<WPARAM>(dwDuration), MAKELPARAM(iTime, 0));
}
