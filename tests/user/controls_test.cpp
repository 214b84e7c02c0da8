// The progress bar's position and range, and the tooltip's delays and popup.
#include <gtest/gtest.h>

#include "tests/user/support.h"

namespace {

namespace hl = bp::headless;

class ControlsTest : public ::testing::Test {
 protected:
  // The pointer is parked at 5000,5000 so it starts over none of the windows; each test builds its
  // controls inside top, a 300 by 200 popup at the screen origin.
  void SetUp() override {
    hl::Use();
    hl::MovePointer(5000, 5000);
    top = testwin::Create(&none, WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    hl::WaitIdle();
  }
  // The tooltip test destroys top itself and resets it to nullptr, so this only destroys a window
  // that is still there.
  void TearDown() override {
    if (top) DestroyWindow(top);
  }
  testwin::Handler none;
  HWND top = nullptr;
};

TEST_F(ControlsTest, ProgressClampsToItsRange) {
  HWND p = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 10, top, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(p);
  PBRANGE r{};
  // With wParam FALSE the range is written into r and the high limit is returned; with TRUE only
  // the low limit is returned, 0 here.
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r)), 100);
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(r.iHigh, 100);
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, 0), 0);
  struct Case {
    int set, expect;
  } cases[] = {{50, 50}, {0, 0}, {100, 100}, {101, 100}, {-5, 0}, {99, 99}, {1000000, 100}};
  for (auto c : cases) {
    SendMessageW(p, PBM_SETPOS, static_cast<WPARAM>(c.set), 0);
    EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), c.expect) << "set " << c.set;
  }
  // The last case stored 1000000 as 100, so 100 comes back as the old position.
  EXPECT_EQ(SendMessageW(p, PBM_SETPOS, 40, 0), 100) << "returns the old position";
  // A new range clamps the position at once and returns the old range.
  EXPECT_EQ(SendMessageW(p, PBM_SETRANGE32, 20, 30), MAKELPARAM(0, 100));
  // Position 40 lies above the new high limit 30, so it drops to 30; setting 5 afterwards rises to
  // the low limit 20.
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 30);
  SendMessageW(p, PBM_SETPOS, 5, 0);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 20);
  // Negative limits pass through the WPARAM cast intact: within -50..50, -60 clamps to -50.
  SendMessageW(p, PBM_SETRANGE32, static_cast<WPARAM>(-50), 50);
  SendMessageW(p, PBM_SETPOS, static_cast<WPARAM>(-60), 0);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), -50);
}

TEST_F(ControlsTest, ProgressInvalidatesItselfOnlyWhenThePositionChanges) {
  HWND p = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 102, 10, top, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(hl::WaitIdle());
  const int shown = hl::PresentCount(top);
  // A new bar starts at position 0, so setting 0 again must not lead to a present, while setting
  // 50 must.
  SendMessageW(p, PBM_SETPOS, 0, 0);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(hl::PresentCount(top), shown) << "same position: nothing to draw";
  SendMessageW(p, PBM_SETPOS, 50, 0);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_GT(hl::PresentCount(top), shown);
}

TEST_F(ControlsTest, TooltipShowsAfterItsDelayNearThePointerAndPops) {
  HWND b = CreateWindowExW(0, u"Button", u"x", WS_CHILD | WS_VISIBLE, 50, 50, 40, 20, top, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, b, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tip);
  TOOLINFOW ti;
  // TTF_IDISHWND makes uId the tool window b itself; the text starts as a callback and is then
  // replaced with 关闭 by TTM_UPDATETIPTEXTW.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = top;
  ti.uId = reinterpret_cast<UINT_PTR>(b);
  ti.lpszText = LPSTR_TEXTCALLBACKW;
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  // TTDT_AUTOMATIC with 660 sets the initial delay to 660 ms and the auto-pop delay to ten times
  // that, 6600 ms.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 660);
  WCHAR text[] = u"关闭";
  ti.lpszText = text;
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  hl::MovePointer(60, 60);
  MSG m;
  m.hwnd = b;
  m.message = WM_MOUSEMOVE;
  m.pt = POINT{60, 60};
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  // One millisecond short of the 660 ms delay the tip is still hidden; the next millisecond shows
  // it at the pointer's x.
  hl::AdvanceClock(659);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_FALSE(IsWindowVisible(tip));
  hl::AdvanceClock(1);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 60);
  EXPECT_GT(r.top, 60) << "below the pointer";
  EXPECT_EQ(hl::Pixel(tip, 0, 0), RGB(118, 118, 118));
  EXPECT_EQ(hl::FindWindowByClass(TOOLTIPS_CLASSW), tip);
  hl::AdvanceClock(6600);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_FALSE(IsWindowVisible(tip)) << "pops after ten times the automatic delay";

  // A click hides it and keeps it hidden over the same tool.
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  m.message = WM_LBUTTONDOWN;
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  hl::AdvanceClock(1000);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_FALSE(IsWindowVisible(tip));
  // The tip was created with the child button b as parent; a popup's owner becomes that window's
  // top-level ancestor, which is top.
  EXPECT_EQ(GetParent(tip), top) << "a popup is owned by the top-level window";
  DestroyWindow(top);
  top = nullptr;
  EXPECT_FALSE(IsWindow(tip)) << "owned popups go with their owner";
}

}  // namespace
