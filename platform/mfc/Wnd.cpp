#include "platform/mfc/Wnd.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Temp.h"
#include "platform/mfc/WinApp.h"

namespace {

// Process-wide: a worker thread may look up a window's object (never call its handlers).
struct HandleMap {
  std::mutex mutex;
  std::unordered_map<HWND, CWnd*> map;
};

HandleMap& Handles() {
  static auto* handles = new HandleMap;  // outlives every static CWnd
  return *handles;
}

bool MapAdd(HWND h, CWnd* w) {
  HandleMap& m = Handles();
  std::lock_guard lock(m.mutex);
  return m.map.try_emplace(h, w).second;
}

void MapRemove(HWND h, CWnd* w) {
  HandleMap& m = Handles();
  std::lock_guard lock(m.mutex);
  auto it = m.map.find(h);
  if (it != m.map.end() && it->second == w) m.map.erase(it);
}

// The message being handled on this thread, for Default().
struct CurrentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
thread_local CurrentMessage t_current;

}  // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  const CurrentMessage saved = t_current;
  t_current = {hWnd, nMsg, wParam, lParam};
  const LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  t_current = saved;
  if (nMsg == WM_NCDESTROY) {
    pWnd->Unbind();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == pWnd) app->m_pMainWnd = nullptr;
  }
  return result;
}

CWnd::~CWnd() {
  if (!m_hWnd) return;
  if (m_pfnSuper || ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&AfxWndProc)) {
    DestroyWindow();
  }
  if (m_hWnd) Unbind();  // only attached, or the window would not go: never leave a dangling map entry
}

void CWnd::Unbind() {
  MapRemove(m_hWnd, this);
  m_hWnd = nullptr;
  m_pfnSuper = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  HandleMap& m = Handles();
  std::lock_guard lock(m.mutex);
  auto it = m.map.find(hWnd);
  return it == m.map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  return bp::mfc::TempOf<CWnd, &CWnd::m_hWnd>(hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!hWnd || m_hWnd || !::IsWindow(hWnd)) return FALSE;
  if (!MapAdd(hWnd, this)) return FALSE;  // bound to another object already
  m_hWnd = hWnd;
  PreSubclassWindow();
  if (!m_hWnd) return FALSE;  // the hook destroyed or released the window
  const auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  m_pfnSuper = old == &AfxWndProc ? nullptr : old;
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu) {
  if (m_hWnd) return FALSE;
  // Messages sent during creation (WM_CREATE, the first WM_SIZE) reach the class procedure
  // only: the object binds once the window exists.
  HWND hWnd = ::CreateWindowExW(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                                nIDorHMenu, AfxGetInstanceHandle(), nullptr);
  if (!hWnd) return FALSE;
  if (!SubclassWindow(hWnd)) {
    if (::IsWindow(hWnd) && !FromHandlePermanent(hWnd)) ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  HWND h = m_hWnd;
  if (!h) return FALSE;
  const BOOL ok = ::DestroyWindow(h);
  if (m_hWnd == h && !::IsWindow(h)) Unbind();  // only attached: no WM_NCDESTROY came through us
  return ok;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Commands the main window leaves alone go on to the application's map.
    CWinApp* app = AfxGetApp();
    if (OnCmdMsg(wParam, lParam) || (app && app->m_pMainWnd == this && app->OnCmdMsg(wParam, lParam))) return 0;
  } else if (const AFX_MSGMAP_ENTRY* entry = FindEntry(message)) {
    return entry->pfn(this, wParam, lParam);
  } else if (message == WM_DRAWITEM && lParam) {
    // An owner-drawn control draws itself: the request goes back to the control's own object.
    CWnd* child = FromHandlePermanent(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem);
    LRESULT result = 0;
    if (child && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  if (!pMsg) return FALSE;
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* p = FromHandlePermanent(h);
    if (p && p->PreTranslateMessage(pMsg)) return TRUE;
    if (h == hWndStop) break;
  }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  if (m_pfnSuper) return m_pfnSuper(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  if (!m_hWnd || t_current.hwnd != m_hWnd) return 0;  // not inside one of this window's messages
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  if (!lpRect) return;
  POINT tl{lpRect->left, lpRect->top}, br{lpRect->right, lpRect->bottom};
  ::ScreenToClient(m_hWnd, &tl);
  ::ScreenToClient(m_hWnd, &br);
  *lpRect = RECT{tl.x, tl.y, br.x, br.y};
}

BOOL CWnd::ModifyStyleBits(int index, DWORD dwRemove, DWORD dwAdd) {
  if (!m_hWnd) return FALSE;
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, index));
  const DWORD newStyle = (style & ~dwRemove) | dwAdd;
  if (style == newStyle) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, index, static_cast<LONG_PTR>(newStyle));
  return TRUE;
}

void CWnd::GetWindowText(CString& rString) const {
  std::u16string text(static_cast<std::size_t>(std::max(0, ::GetWindowTextLengthW(m_hWnd))) + 1, u'\0');
  ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
  rString = text.c_str();  // up to the first 0: a shorter text than announced ends there
}

// Only controls are exchanged, and they bind the same way in either direction.
BOOL CWnd::UpdateData(BOOL) {
  CDataExchange dx(this);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}
