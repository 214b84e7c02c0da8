/*
 * Application start and the shared message loop. The first CWinApp made registers itself;
 * AfxWinMain runs its InitInstance and then Run. RunMessageLoop pumps messages for both Run and
 * modal loops, and it empties the thread's temporary wrappers only when the outermost loop is
 * idle.
 */
#include "platform/mfc/WinApp.h"

#include <atomic>

#include "platform/mfc/Temp.h"
#include "platform/mfc/Wnd.h"

namespace {
std::atomic<CWinApp*> g_app{nullptr};
// Only the address is used, as the instance handle.
int g_instanceToken = 0;
// Per-thread nesting depth; an inner loop runs while outer handlers may still hold FromHandle
// pointers.
thread_local int t_loopDepth = 0;
}  // namespace

CWinApp::CWinApp(LPCTSTR) {
  CWinApp* expected = nullptr;
  g_app.compare_exchange_strong(expected, this);  // the first one is the application
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears the registration only if this object holds it.
  g_app.compare_exchange_strong(self, nullptr);
}

int CWinApp::Run() {
  MSG msg;
  // At idle, a missing main window posts the quit that ends the loop.
  const BOOL got = bp::mfc::RunMessageLoop(msg, nullptr, [] { return true; }, [this] {
    if (!m_pMainWnd) ::PostQuitMessage(0);
  });
  // GetMessage's -1 error result gives 0 here.
  return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

CWinApp* AfxGetApp() { return g_app.load(); }

HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(&g_instanceToken); }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  const int result = app->InitInstance() ? app->Run() : 0;
  bp::mfc::PurgeTemps();
  return result;
}

namespace bp::mfc {

BOOL RunMessageLoop(MSG& msg, HWND stop, const std::function<bool()>& more, const std::function<void()>& idle) {
  ++t_loopDepth;
  BOOL got = 1;
  while (more()) {
    // PM_NOREMOVE only tests for an empty queue; GetMessage below takes the message.
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (t_loopDepth == 1) PurgeTemps();
      if (idle) idle();
    }
    got = ::GetMessageW(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error; either one ends the loop, and got is returned.
    if (got <= 0) break;
    if (!CWnd::WalkPreTranslateTree(stop, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  --t_loopDepth;
  return got;
}

}  // namespace bp::mfc
