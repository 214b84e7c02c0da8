// The backend choice and the headless backend's own test interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/backend/headless/headless.h"
#include "platform/backend/select.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/windows.h"

namespace {

// The choice is made once per process, so each case runs in a child of its own. The exit status
// names the backend (10 headless, 11 SDL, 12 none) plus 20 when it counts a screen.
int ChosenIn(bool installed, const char* backend, const char* display, const char* wayland = nullptr) {
  if (backend) setenv("BUGPOST_BACKEND", backend, 1);
  else unsetenv("BUGPOST_BACKEND");
  if (display) setenv("DISPLAY", display, 1);
  else unsetenv("DISPLAY");
  if (wayland) setenv("WAYLAND_DISPLAY", wayland, 1);
  else unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);  // no desktop session of the machine may stand in
  if (installed) bp::backend::InstallDefault();
  // SDL is the one with a screen that is not the headless backend; the fallback has none.
  const auto chosen = bp::user::GetBackend();
  const int code = chosen == bp::headless::Instance() ? 10 : chosen->HasScreen() ? 11 : 12;
  std::_Exit(code + (GetSystemMetrics(SM_CMONITORS) ? 20 : 0));
}

TEST(BackendChoice, HeadlessWithoutADisplayOrWhenForced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    bool installed;
    const char* backend;
    const char* display;
    int status;
    const char* says;
    const char* wayland = nullptr;
  } kCases[] = {
      {true, nullptr, nullptr, 10, ""},        // no display: headless, and nobody sees it
      {true, "headless", ":0", 30, ""},        // headless by name is a screen of its own
      // SDL is asked for, but a display that does not exist cannot be opened: headless, with a word.
      {true, "sdl", ":9999", 10, "no display"},
      {true, nullptr, ":9999", 10, "no display"},
      // The window layer alone never opens a display: the program must install a backend.
      {false, "sdl", ":9999", 12, "^$"},
      // A Wayland compositor that is not there is no display either, and SDL is never started.
      {true, nullptr, nullptr, 10, "cannot connect to the Wayland compositor", "bugpost-none-here"},
      {true, nullptr, "", 10, "cannot connect to the Wayland compositor", "bugpost-none-here"},
  };
  for (const Case& c : kCases)
    EXPECT_EXIT(ChosenIn(c.installed, c.backend, c.display, c.wayland), ::testing::ExitedWithCode(c.status), c.says)
        << (c.backend ? c.backend : "-") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
}

LRESULT CALLBACK Solid(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(reinterpret_cast<HDC>(w), &r, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Headless, FindsWindowsReadsPixelsAndSavesPng) {
  bp::headless::Use();
  HWND top = CreateWindowExW(0, u"Static", u"solid", WS_POPUP | WS_VISIBLE, 10, 10, 20, 10, nullptr, nullptr,
                             nullptr, nullptr);
  SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Solid));  // as a subclassing wrapper does
  HWND child = CreateWindowExW(0, u"Button", u"label", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top,
                               reinterpret_cast<HMENU>(42), nullptr, nullptr);
  EXPECT_EQ(bp::headless::Pixel(top, 0, 0), CLR_INVALID) << "nothing presented before the first paint";
  ASSERT_TRUE(bp::headless::WaitIdle());
  EXPECT_EQ(bp::headless::FindWindowByClass(u"Static"), top);
  EXPECT_EQ(bp::headless::FindWindowByClass(u"Button"), child) << "descendants are searched too";
  EXPECT_EQ(bp::headless::FindWindowByClass(u"NoSuchClass"), nullptr);
  EXPECT_EQ(bp::headless::Pixel(top, 19, 9), RGB(1, 2, 3));
  EXPECT_EQ(bp::headless::Pixel(top, 20, 9), CLR_INVALID);
  std::string path = bp::headless::ArtifactPath("backend_solid.png");
  ASSERT_TRUE(bp::headless::SavePng(top, path));
  std::ifstream png(path, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  DestroyWindow(top);
  EXPECT_FALSE(bp::headless::SavePng(top, path)) << "a destroyed window has no picture";
}

TEST(Headless, WaitIdleWaitsForABusyWindowThread) {
  bp::headless::Use();
  static std::atomic<bool> release{false};
  static std::atomic<HWND> window{nullptr};
  std::thread ui([] {
    HWND h = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
    window = h;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) {
      if (m.message == WM_USER) {
        while (!release) std::this_thread::yield();  // busy in a handler
      }
      DispatchMessageW(&m);
    }
    DestroyWindow(h);
  });
  while (!window) std::this_thread::yield();
  ASSERT_TRUE(bp::headless::WaitIdle());
  PostMessageW(window, WM_USER, 0, 0);
  EXPECT_FALSE(bp::headless::WaitIdle(100)) << "the window's thread is busy";
  release = true;
  EXPECT_TRUE(bp::headless::WaitIdle());
  PostMessageW(window, WM_QUIT, 0, 0);
  ui.join();
}

TEST(Headless, ClockMovesOnlyWhenAdvanced) {
  bp::headless::Use();
  HWND h = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  std::uint64_t t0 = bp::headless::Now();
  SetTimer(h, 1, 250, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(bp::headless::WaitIdle());
  // Reads the whole queue: whether a timer message was in it.
  auto timerDue = [] {
    MSG m;
    bool timer = false;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) timer = timer || m.message == WM_TIMER;
    return timer;
  };
  EXPECT_EQ(bp::headless::Now(), t0);
  EXPECT_FALSE(timerDue()) << "the machine's clock does not count";
  bp::headless::AdvanceClock(249);
  EXPECT_FALSE(timerDue());
  bp::headless::AdvanceClock(1);
  EXPECT_EQ(bp::headless::Now(), t0 + 250);
  EXPECT_TRUE(timerDue()) << "the timer runs on the virtual clock";
  DestroyWindow(h);
}

}  // namespace
