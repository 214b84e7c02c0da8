// Minimise and restore as a native window sees them: one backend call each way, nothing shown
// or presented while minimised, and the whole face presented again on restore. A recording
// backend stands where the screen would be.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/windows.h"

namespace {

class Recorder final : public bp::user::Backend {
 public:
  void WindowChanged(HWND, Change change) override {
    if (change == Change::kShown) ++shown;
    if (change == Change::kMinimized) ++minimized;
    if (change == Change::kRestored) ++restored;
  }
  void Present(HWND, const bp::gdi::Surface& s) override {
    std::lock_guard<std::mutex> g(m);
    ++presents;
    last = s;
  }
  std::uint32_t At(int x, int y) {
    std::lock_guard<std::mutex> g(m);
    return last.Row(y)[x] & 0xFFFFFF;
  }
  std::atomic<int> shown{0}, minimized{0}, restored{0}, presents{0};
  std::mutex m;
  bp::gdi::Surface last;
};

constexpr std::uint32_t kRed = 0xFF0000, kGrey = 0x808080, kBlue = 0x0000FF;
std::vector<std::pair<WPARAM, LPARAM>> g_sizes;

// The frame paints red, or grey while it is an icon (what the frame's minimised branch would
// draw); its child paints blue.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE && !GetParent(h)) g_sizes.emplace_back(w, l);
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r{0, 0, 400, 400};
    COLORREF c = GetParent(h) ? RGB(0, 0, 255) : IsIconic(h) ? RGB(128, 128, 128) : RGB(255, 0, 0);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Minimise, OneBackendCallEachWayAndTheWholeFaceBack) {
  auto rec = std::make_shared<Recorder>();
  bp::user::SetBackend(rec);
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"MinWnd";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND top = CreateWindowExW(0, u"MinWnd", u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"MinWnd", u"", WS_CHILD | WS_VISIBLE, 50, 40, 20, 20, top, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top && child);
  ASSERT_TRUE(bp::user::WaitAllIdle(5000));
  ASSERT_EQ(rec->At(5, 5), kRed);

  struct Case {
    const char* how;
    bool fromDesktop;  // the window manager iconified and restored it, rather than the program
  } kCases[] = {{"program", false}, {"desktop", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.how);
    int shown = rec->shown, minimized = rec->minimized, restored = rec->restored;
    g_sizes.clear();
    if (c.fromDesktop) bp::user::NativeChanged(top, bp::user::NativeEvent::kMinimized);
    else ShowWindow(top, SW_MINIMIZE);
    ASSERT_TRUE(bp::user::WaitAllIdle(5000));
    EXPECT_TRUE(IsIconic(top));
    ASSERT_EQ(g_sizes.size(), 1u);
    EXPECT_EQ(g_sizes[0], std::make_pair(WPARAM{SIZE_MINIMIZED}, LPARAM{0}));
    RECT rc;
    GetClientRect(top, &rc);
    EXPECT_TRUE(rc.right == 0 && rc.bottom == 0);
    // Telling the native window to show would bring it straight back out of its icon.
    EXPECT_EQ(rec->shown, shown);
    EXPECT_EQ(rec->minimized, minimized + (c.fromDesktop ? 0 : 1));

    int presents = rec->presents;
    InvalidateRect(top, nullptr, TRUE);
    ASSERT_TRUE(bp::user::WaitAllIdle(5000));
    EXPECT_EQ(rec->presents, presents) << "presented while minimised";
    EXPECT_NE(rec->At(5, 5), kGrey);

    g_sizes.clear();
    if (c.fromDesktop) bp::user::NativeChanged(top, bp::user::NativeEvent::kRestored);
    else ShowWindow(top, SW_RESTORE);
    ASSERT_TRUE(bp::user::WaitAllIdle(5000));
    EXPECT_FALSE(IsIconic(top));
    ASSERT_EQ(g_sizes.size(), 1u);
    EXPECT_EQ(g_sizes[0], std::make_pair(WPARAM{SIZE_RESTORED}, MAKELPARAM(200, 100)));
    EXPECT_EQ(rec->shown, shown);
    EXPECT_EQ(rec->restored, restored + (c.fromDesktop ? 0 : 1));
    EXPECT_GT(rec->presents, presents);
    EXPECT_EQ(rec->At(5, 5), kRed);
    EXPECT_EQ(rec->At(60, 50), kBlue);
  }
  DestroyWindow(top);
}

}  // namespace
