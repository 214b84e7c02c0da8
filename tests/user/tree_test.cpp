// The window tree: positions and rectangles of nested windows, size and move notifications,
// z-order, visibility, icons, and the eight sizing edges.
#include <gtest/gtest.h>

#include "tests/user/support.h"

namespace {

namespace hl = bp::headless;

class TreeTest : public ::testing::Test {
 protected:
  // The pointer is parked at (5000,5000), away from every window, and the wait lets that move be
  // processed before the test starts.
  void SetUp() override {
    hl::Use();
    hl::MovePointer(5000, 5000);
    hl::WaitIdle();
  }
};

TEST_F(TreeTest, RectanglesOfNestedWindowsAndTheirNotifications) {
  std::vector<testwin::Record> log;
  // Records only WM_SIZE and leaves every message unhandled, so default handling continues.
  testwin::Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
    if (m == WM_SIZE) log.push_back({w, m, wp, lp});
    return 0;
  };
  // An empty handler: Proc finds it false and goes straight to the default procedure.
  testwin::Handler none;
  HWND top = testwin::Create(&none, WS_POPUP | WS_VISIBLE, 100, 50, 400, 300);
  HWND mid = testwin::Create(&none, WS_CHILD | WS_VISIBLE, 10, 20, 200, 100, top, 1);
  HWND leaf = testwin::Create(&h, WS_CHILD | WS_VISIBLE, 5, 6, 30, 40, mid, 2);
  RECT r;
  // Offsets add up through the tree: left 100 + 10 + 5 = 115, top 50 + 20 + 6 = 76, plus the 30x40
  // size.
  GetWindowRect(leaf, &r);
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.top, 76);
  EXPECT_EQ(r.right, 145);
  EXPECT_EQ(r.bottom, 116);
  GetClientRect(leaf, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 30);
  POINT p{120, 80};
  // Screen (120,80) minus the leaf's origin (115,76) gives (5,4).
  ScreenToClient(leaf, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 4);

  // Resizing without moving (as the skinned frame does): WM_SIZE only, position kept.
  log.clear();
  // SWP_NOMOVE keeps left at 115 while the size becomes 50x60, reported once as SIZE_RESTORED with
  // the new size.
  SetWindowPos(leaf, nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(leaf, &r);
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(log, (std::vector<testwin::Record>{{leaf, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 60)}}));
  log.clear();
  // Same size at a new place: 100 + 10 + 7 = 117 on screen, and no WM_SIZE.
  MoveWindow(leaf, 7, 8, 50, 60, TRUE);
  EXPECT_TRUE(log.empty()) << "moved at its size: no WM_SIZE";
  GetWindowRect(leaf, &r);
  EXPECT_EQ(r.left, 117);
  // Moving the parent moves the child on the screen.
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  // With top now at 0,0: 0 + 10 + 7 = 17 and 0 + 20 + 8 = 28.
  GetWindowRect(leaf, &r);
  EXPECT_EQ(r.left, 17);
  EXPECT_EQ(r.top, 28);

  ShowWindow(mid, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(leaf)) << "hidden with its parent";
  // The leaf keeps its own WS_VISIBLE; only the hidden parent makes it invisible.
  EXPECT_TRUE(GetWindowLongPtrW(leaf, GWL_STYLE) & WS_VISIBLE);
  ShowWindow(mid, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(leaf));
  DestroyWindow(top);
}

TEST_F(TreeTest, ZOrderBringsASiblingToTheTopAndIconsAreKept) {
  testwin::Handler none;
  HWND top = testwin::Create(&none, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND a = testwin::Create(&none, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
  HWND b = testwin::Create(&none, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 2);
  // GW_CHILD returns the topmost child, which without reordering is a, the first created.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "the first created is on top, like a dialog's first control";
  // HWND_TOP lifts b above a, making b first and a the last sibling.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  // GetDlgItem finds a child by the ID passed as HMENU at creation.
  EXPECT_EQ(GetDlgItem(top, 2), b);

  // An arbitrary handle value, only stored and read back, never drawn.
  HICON big = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x1234));
  // WM_SETICON returns the previous big icon, and there is none yet.
  EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(top, WM_GETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL, 0), 0) << "no small icon is made from the big one";
  DestroyWindow(top);
}

// Each case makes the whole window report one hit-test code, so a press anywhere starts sizing
// from that edge; the (+10,+7) drag must move only that edge's sides, e.g. top-left moves left to
// 110 and top to 107.
TEST_F(TreeTest, EachSizingEdgeMovesItsSides) {
  struct Case {
    LRESULT hit;
    WPARAM edge;
    RECT expect;  // window (100, 100, 300, 250) dragged by (+10, +7)
  } cases[] = {
      {HTLEFT, WMSZ_LEFT, {110, 100, 300, 250}},         {HTRIGHT, WMSZ_RIGHT, {100, 100, 310, 250}},
      {HTTOP, WMSZ_TOP, {100, 107, 300, 250}},           {HTTOPLEFT, WMSZ_TOPLEFT, {110, 107, 300, 250}},
      {HTTOPRIGHT, WMSZ_TOPRIGHT, {100, 107, 310, 250}}, {HTBOTTOM, WMSZ_BOTTOM, {100, 100, 300, 257}},
      {HTBOTTOMLEFT, WMSZ_BOTTOMLEFT, {110, 100, 300, 257}},
      {HTBOTTOMRIGHT, WMSZ_BOTTOMRIGHT, {100, 100, 310, 257}},
  };
  for (const Case& c : cases) {
    std::vector<WPARAM> commands;
    // Captures the case and commands by reference; it turns the non-client press into SC_SIZE plus
    // the WMSZ edge and logs every WM_SYSCOMMAND.
    testwin::Handler h = [&](HWND hw, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
      if (m == WM_NCHITTEST) {
        *handled = true;
        return c.hit;
      }
      if (m == WM_NCLBUTTONDOWN) {  // as the skinned frame does: its edges start SC_SIZE
        *handled = true;
        return SendMessageW(hw, WM_SYSCOMMAND, SC_SIZE + c.edge, l);
      }
      if (m == WM_SYSCOMMAND) commands.push_back(w);
      return 0;
    };
    HWND top = testwin::Create(&h, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    ASSERT_TRUE(hl::WaitIdle());
    // The press at (200,170) falls inside the window's 100..300 by 100..250, and the drag moves it
    // to (210,177).
    hl::MovePointer(200, 170);
    hl::ButtonDown();
    hl::MovePointer(210, 177);
    hl::ButtonUp();
    ASSERT_TRUE(hl::WaitIdle());
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_TRUE(r.left == c.expect.left && r.top == c.expect.top && r.right == c.expect.right &&
                r.bottom == c.expect.bottom)
        << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Exactly one WM_SYSCOMMAND arrives, the one the handler sent.
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_SIZE + c.edge}));
    DestroyWindow(top);
  }
}

}  // namespace
