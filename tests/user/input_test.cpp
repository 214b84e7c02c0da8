// Pointer and key input on the headless backend: hit testing, buttons, capture, hover and
// leave, double clicks, cursors, timers, the caption move loop and edge sizing.
#include <gtest/gtest.h>

#include "tests/user/support.h"

namespace {

using testwin::Record;
namespace hl = bp::headless;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Use();
    hl::MovePointer(5000, 5000);  // start away from every window
    hl::WaitIdle();
  }
};

// A parent that records WM_COMMAND and the state of every owner draw.
struct Owner {
  // Each entry is itemState masked with ODS_SELECTED, so it is either 0 or ODS_SELECTED.
  std::vector<UINT> drawStates;
  std::vector<WPARAM> commands;
  // The handler captures this, so an Owner must stay where it was built while its handler is in
  // use: a copy's handler would still write into the original.
  testwin::Handler handler = [this](HWND, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
    // WM_DRAWITEM is marked handled and answers TRUE; WM_COMMAND is only recorded and left to the
    // default handling.
    if (m == WM_DRAWITEM) {
      drawStates.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemState & ODS_SELECTED);
      *handled = true;
      return TRUE;
    }
    if (m == WM_COMMAND) commands.push_back(w);
    return 0;
  };
};

TEST_F(InputTest, PushButtonPressDragOffReleaseAndKeyboard) {
  Owner owner;
  // top sits at 100,100, so the button covers 110..160 across and 110..130 down on screen; 120,120
  // and 115,115 are on it, 250,180 is inside top but off the button.
  HWND top = testwin::Create(&owner.handler, WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND b = CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 50, 20, top,
                           reinterpret_cast<HMENU>(1000), nullptr, nullptr);
  ASSERT_TRUE(b);
  ASSERT_TRUE(hl::WaitIdle());
  // Drops the draws made at creation, so back() reflects only the input that follows.
  owner.drawStates.clear();

  // Press: drawn selected.
  hl::MovePointer(120, 120);
  hl::ButtonDown();
  ASSERT_TRUE(hl::WaitIdle());
  ASSERT_FALSE(owner.drawStates.empty());
  EXPECT_EQ(owner.drawStates.back(), ODS_SELECTED);
  // Capture keeps the moves off the button coming to it, which is how it redraws unselected and
  // then selected again.
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  // Drag off: no longer selected; back on: selected again; release off: no click.
  hl::MovePointer(250, 180);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(owner.drawStates.back(), 0u);
  hl::MovePointer(115, 115);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(owner.drawStates.back(), ODS_SELECTED);
  hl::MovePointer(250, 180);
  hl::ButtonUp();
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_EQ(GetCapture(), nullptr);

  // Press and release on it: one BN_CLICKED from id 1000.
  hl::Click(120, 120);
  ASSERT_TRUE(hl::WaitIdle());
  ASSERT_EQ(owner.commands.size(), 1u);
  EXPECT_EQ(owner.commands[0], MAKEWPARAM(1000, BN_CLICKED));
  EXPECT_EQ(owner.drawStates.back(), 0u);

  // Space on the focused button: selected while held, the click at the release.
  owner.commands.clear();
  // The button still has the focus from the earlier press, so the key goes to it.
  hl::KeyDown(VK_SPACE);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(owner.drawStates.back(), ODS_SELECTED);
  EXPECT_TRUE(owner.commands.empty());
  hl::KeyUp(VK_SPACE);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(owner.commands, (std::vector<WPARAM>{MAKEWPARAM(1000, BN_CLICKED)}));

  // A disabled button takes no clicks.
  owner.commands.clear();
  EnableWindow(b, FALSE);
  hl::Click(120, 120);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_TRUE(owner.commands.empty());
  DestroyWindow(top);
}

TEST_F(InputTest, HoverAfterItsTimeAndLeave) {
  std::vector<UINT> seen;
  // Tracking is requested again on each WM_MOUSEMOVE, with a 10 ms hover time and a leave request.
  testwin::Handler h = [&](HWND hw, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
    if (m == WM_MOUSEMOVE) {
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_HOVER | TME_LEAVE;
      tme.hwndTrack = hw;
      tme.dwHoverTime = 10;
      _TrackMouseEvent(&tme);
    }
    if (m == WM_MOUSEHOVER || m == WM_MOUSELEAVE) seen.push_back(m);
    return 0;
  };
  testwin::Handler none;
  HWND top = testwin::Create(&none, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  // The child covers 50..90 on both axes of the screen, since top is at the origin; 60,60 is
  // inside it and 10,10 outside.
  testwin::Create(&h, WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top, 9);
  ASSERT_TRUE(hl::WaitIdle());
  hl::MovePointer(60, 60);
  ASSERT_TRUE(hl::WaitIdle());
  hl::AdvanceClock(9);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_TRUE(seen.empty()) << "not before its hover time";
  hl::AdvanceClock(1);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(seen, (std::vector<UINT>{WM_MOUSEHOVER}));
  hl::AdvanceClock(100);
  ASSERT_TRUE(hl::WaitIdle());
  // The hover request is used up once it fires, and no new move renews it.
  EXPECT_EQ(seen.size(), 1u) << "one hover per request";
  hl::MovePointer(10, 10);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(seen, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
  DestroyWindow(top);
}

TEST_F(InputTest, TransparentHitsReachTheParentAndCursorsAreSet) {
  std::vector<Record> parentLog;
  testwin::Handler parent = [&](HWND hw, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
    if (m == WM_LBUTTONDOWN) parentLog.push_back({hw, m, w, l});
    if (m == WM_SETCURSOR) {
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      *handled = true;
      return TRUE;
    }
    return 0;
  };
  HWND top = testwin::Create(&parent, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND label = CreateWindowExW(0, u"Static", u"label", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(label);
  ASSERT_TRUE(hl::WaitIdle());
  // top is at the origin, so the parent's client coordinates of the click equal the screen point
  // 20,15.
  hl::Click(20, 15);
  ASSERT_TRUE(hl::WaitIdle());
  ASSERT_EQ(parentLog.size(), 1u) << "a static without SS_NOTIFY lets the click through";
  EXPECT_EQ(parentLog[0].lParam, MAKELPARAM(20, 15));
  // 32649 is the resource id of IDC_HAND, the cursor the parent set in WM_SETCURSOR.
  EXPECT_EQ(hl::CursorId(), 32649);
  DestroyWindow(top);
}

TEST_F(InputTest, DoubleClickWithinItsTime) {
  std::vector<UINT> clicks;
  testwin::Handler h = [&](HWND, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) clicks.push_back(m);
    return 0;
  };
  HWND top = testwin::Create(&h, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  hl::Click(50, 50);
  // 100 ms later and one pixel off still pairs with the first click, giving WM_LBUTTONDBLCLK; 600
  // ms later the third is a plain WM_LBUTTONDOWN, so the double-click time lies between 100 and
  // 600 ms.
  hl::AdvanceClock(100);
  hl::Click(51, 50);
  hl::AdvanceClock(600);
  hl::Click(51, 50);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(clicks, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
  DestroyWindow(top);
}

TEST_F(InputTest, TimersRunOnTheVirtualClock) {
  std::vector<WPARAM> ticks;
  testwin::Handler h = [&](HWND, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
    if (m == WM_TIMER) ticks.push_back(w);
    return 0;
  };
  HWND top = testwin::Create(&h, WS_POPUP, 0, 0, 10, 10);
  // Due at 100 ms of the virtual clock: 99 ms give nothing, one more gives one tick with id 7.
  SetTimer(top, 7, 100, nullptr);
  hl::AdvanceClock(99);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_TRUE(ticks.empty());
  hl::AdvanceClock(1);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(ticks, (std::vector<WPARAM>{7}));
  // 350 ms more pass the due times 200, 300 and 400, yet only one WM_TIMER arrives.
  hl::AdvanceClock(350);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(ticks.size(), 2u) << "a late timer fires once";
  KillTimer(top, 7);
  hl::AdvanceClock(1000);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(ticks.size(), 2u);
  DestroyWindow(top);
}

TEST_F(InputTest, CaptionDragMovesAndEdgeDragSizes) {
  std::vector<WPARAM> sysCommands;
  testwin::Handler h = [&](HWND hw, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
    if (m == WM_NCHITTEST) {
      // l is in screen coordinates; the last 3 pixels of the client area on both axes answer
      // HTBOTTOMRIGHT, the top 20 rows HTCAPTION.
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ScreenToClient(hw, &p);
      RECT r;
      GetClientRect(hw, &r);
      *handled = true;
      if (p.x >= r.right - 3 && p.y >= r.bottom - 3) return HTBOTTOMRIGHT;
      return p.y < 20 ? HTCAPTION : HTCLIENT;
    }
    if (m == WM_NCLBUTTONDOWN && w == HTBOTTOMRIGHT) {  // as the skinned frame does
      *handled = true;
      return SendMessageW(hw, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, l);
    }
    if (m == WM_SYSCOMMAND) sysCommands.push_back(w);
    return 0;
  };
  HWND top = testwin::Create(&h, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  ASSERT_TRUE(hl::WaitIdle());
  // The window covers 100..300 by 100..250, so 150,105 is client 50,5, in the caption; the moves
  // add up to +30,+40, which puts the window at 130,140 with its width unchanged.
  hl::MovePointer(150, 105);
  hl::ButtonDown();
  hl::MovePointer(170, 125);
  hl::MovePointer(180, 145);
  hl::ButtonUp();
  ASSERT_TRUE(hl::WaitIdle());
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 140);
  EXPECT_EQ(r.right - r.left, 200);
  ASSERT_FALSE(sysCommands.empty());
  // The default handling of the caption press sends SC_MOVE | HTCAPTION first.
  EXPECT_EQ(sysCommands[0], SC_MOVE | HTCAPTION);

  sysCommands.clear();
  // The window now covers 130..330 by 140..290, so 329,289 is client 199,149, within 3 pixels of
  // both edges; dragging by +20,+10 makes it 220 by 160 with its left edge kept.
  hl::MovePointer(329, 289);
  hl::ButtonDown();
  hl::MovePointer(349, 299);
  hl::ButtonUp();
  ASSERT_TRUE(hl::WaitIdle());
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.right - r.left, 220);
  EXPECT_EQ(r.bottom - r.top, 160);
  // Only the SC_SIZE the handler sent itself, because it marked the nonclient press handled.
  EXPECT_EQ(sysCommands, (std::vector<WPARAM>{SC_SIZE + WMSZ_BOTTOMRIGHT}));
  DestroyWindow(top);
}

TEST_F(InputTest, SysCommandsMinimiseAndClose) {
  std::vector<UINT> seen;
  testwin::Handler h = [&](HWND, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
    // Restoring brings WM_SIZE with SIZE_RESTORED, which this filter skips, so only the minimise
    // is recorded.
    if (m == WM_CLOSE || m == WM_DESTROY || (m == WM_SIZE && w == SIZE_MINIMIZED)) seen.push_back(m);
    return 0;
  };
  HWND top = testwin::Create(&h, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  SendMessageW(top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(top));
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top));
  SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The handler returns 0 for WM_CLOSE without marking it handled, so the default handling
  // destroys the window and WM_DESTROY follows.
  EXPECT_FALSE(IsWindow(top)) << "WM_CLOSE's default destroys the window";
  EXPECT_EQ(seen, (std::vector<UINT>{WM_SIZE, WM_CLOSE, WM_DESTROY}));
}

TEST(SystemTest, WorkAreaMetricsAndCursors) {
  hl::Use();
  hl::SetWorkArea(RECT{0, 40, 1920, 1080});
  RECT r;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom, 1080);
  hl::SetWorkArea(RECT{0, 0, 1920, 1040});
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_TRUE(hand && arrow);
  EXPECT_NE(hand, arrow);
  // Loading a shared system cursor again returns the same handle.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
  SetCursor(arrow);
  // 32512 is the resource id of IDC_ARROW.
  EXPECT_EQ(hl::CursorId(), 32512);
  // MulDiv rounds half away from zero: 7 * 3 / 2 is 10.5, giving 11, and -10.5 gives -11.
  EXPECT_EQ(MulDiv(7, 3, 2), 11);
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
}

}  // namespace
