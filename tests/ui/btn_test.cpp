// CBtnEx on the bench dialog: which cell and text are drawn where, and when.
#include <gtest/gtest.h>

#include "tests/ui/harness.h"

using namespace uitest;

namespace {
// The comma expression runs UseTestFontEverywhere() during static initialisation, so the test font
// is in place before any test here builds its host.
const bool kFonts = (UseTestFontEverywhere(), true);

// Button 1000 at (150, 210), 100 x 32, strip 131 loaded sized to its 110 x 30 cell first.
constexpr int kBx = 150, kBy = 210;
// "发送" in the 12-pixel test font: two 9-pixel blocks centred in the live 100 x 32 client area.
constexpr int kTextX = kBx + 45, kTextY = kBy + 15;
constexpr int kFaceX = kBx + 10, kFaceY = kBy + 15;  // on the face, clear of text and corners

// One sampled colour per state cell of a strip; the tests use index 0 for normal, 1 for hover, 2
// for pressed and 3 for disabled.
struct Cells {
  COLORREF c[4];
};
// Samples each cell at row probeY, in the cell's middle column, in row-major order. For strip 131
// with 110-wide cells that is columns 55, 165, 275 and 385. If the bitmap yields no pixels, all
// four cells are CLR_INVALID.
Cells StripCells(int id, int cellWidth, int probeY) {
  int w = 0, h = 0;
  const std::vector<COLORREF> px = BitmapPixels(id, &w, &h);
  Cells cells{};
  for (int i = 0; i < 4; ++i) cells.c[i] = px.empty() ? CLR_INVALID : px[probeY * w + i * cellWidth + cellWidth / 2];
  return cells;
}

// Each test gets a fresh bench dialog, so state set by one test, such as a disabled button or an
// emptied text, never carries into the next.
class BtnTest : public ::testing::Test {
 protected:
  // The test stops early if the dialog did not start or strip 131 could not be read, because every
  // face check compares against these cells.
  void SetUp() override {
    ASSERT_NE(host.Hwnd(), nullptr) << "bench dialog did not start";
    cells = StripCells(131, 110, 15);
    ASSERT_NE(cells.c[0], CLR_INVALID);
  }
  // 20 pixels in and 25 down lies on the 100 x 32 face but left of the text, which starts 41
  // pixels in; the point is returned in screen coordinates for the pointer.
  POINT OnButton() { return host.Screen(kBx + 20, kBy + 25); }
  void Move(POINT p) { bp::headless::MovePointer(p.x, p.y); }
  // The click counter is read through host.Get, like every other read of dialog state in these
  // tests.
  int Clicks() { return host.Get<int>([&] { return host.Dlg().sendClicks; }); }

  // The pattern skin lets a test tell frame pixels from button pixels by comparing them with
  // Pattern().
  Host host{[](BenchDlg& d) {
    ReportLayout(d);
    d.UsePatternSkin();
  }};
  Cells cells{};
};
}  // namespace

// Reloading with TRUE splits strip 131 into four 110 x 30 images and resizes both the window and
// the stored m_rcWnd to one cell.
TEST_F(BtnTest, StripSizedToCell) {
  int imageCount = 0;
  CRect window, stored;
  IMAGEINFO info{};
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    ASSERT_TRUE(b.LoadStateBitmap(131, TRUE));
    imageCount = b.m_imgStates.GetImageCount();
    b.m_imgStates.GetImageInfo(0, &info);
    b.GetWindowRect(&window);
    stored = b.m_rcWnd;
    EXPECT_STREQ(b.GetRuntimeClass()->m_lpszClassName, "CBtnEx");
    EXPECT_NE(b.GetStyle() & BS_OWNERDRAW, 0u);
  });
  EXPECT_EQ(imageCount, 4);
  EXPECT_EQ(info.rcImage.right - info.rcImage.left, 110);
  EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 30);
  EXPECT_EQ(window.Width(), 110);
  EXPECT_EQ(window.Height(), 30);
  EXPECT_EQ(stored.Width(), 110);
  EXPECT_EQ(stored.Height(), 30);
}

TEST_F(BtnTest, StoredSizeDrawnUnstretchedInSmallerWindow) {
  // The window is 100 x 32, the stored drawing size 110 x 30.
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]);
  // Cell column 99 is flat colour; a cell squeezed to 100 columns would put its rounded corner here.
  EXPECT_EQ(host.Pixel(kBx + 99, kBy), cells.c[0]);
  // The cell is drawn at the window's top-left at its own size, so the window's corner pixel is
  // the cell's softened corner rather than flat face.
  EXPECT_NE(host.Pixel(kBx, kBy), cells.c[0]) << "the cell's own corner is softened";
  // The two rows below the cell are not the button's.
  EXPECT_NE(host.Pixel(kFaceX, kBy + 31), cells.c[0]);
  // Beside the window the frame shows.
  EXPECT_EQ(host.Pixel(kBx + 100, kFaceY), Pattern(kBx + 100, kFaceY));
  // Text centred in the live client rectangle, in the button's colour.
  EXPECT_EQ(host.Pixel(kBx + 41, kBy + 10), RGB(255, 255, 255));
  // The text is 18 x 12: two 9-pixel blocks and 12 rows. It is centred in 100 x 32 at (100 - 18) /
  // 2 = 41 and (32 - 12) / 2 = 10, so it spans x 41..58 and y 10..21.
  EXPECT_EQ(host.Pixel(kBx + 58, kBy + 21), RGB(255, 255, 255));
  // One pixel outside each end of the text shows face colour, which pins the text box exactly.
  EXPECT_EQ(host.Pixel(kBx + 40, kBy + 10), cells.c[0]);
  EXPECT_EQ(host.Pixel(kBx + 59, kBy + 21), cells.c[0]);
  host.Save("ui_button_normal.png");
}

// The hover cell appears only once the clock has advanced 10 ms from the first move: 9 ms leaves
// the normal cell, and 1 more switches it.
TEST_F(BtnTest, HoverCellOnlyAfterTenMilliseconds) {
  Move(OnButton());
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]) << "no hover at the first move";
  bp::headless::AdvanceClock(9);
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]);
  bp::headless::AdvanceClock(1);
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[1]);
  host.Save("ui_button_hover.png");
  // (20, 100) in dialog coordinates is off the button, so the move both restores cell 0 and ends
  // mouse tracking.
  Move(host.Screen(20, 100));
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]) << "leaving ends the hover";
  EXPECT_FALSE(host.Get<bool>([&] { return host.Dlg().m_btnSend.m_bTracking != FALSE; }));
}

// A press draws cell 2 with white text; dragging off while the button is held keeps cell 2 until
// the release.
TEST_F(BtnTest, PressedLatchedThroughDragOffUntilRelease) {
  Move(OnButton());
  bp::headless::ButtonDown();
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[2]);
  EXPECT_EQ(host.Pixel(kTextX, kTextY), RGB(255, 255, 255));
  host.Save("ui_button_pressed.png");
  Move(host.Screen(20, 100));
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[2]) << "latched while the button is held off the face";
  bp::headless::ButtonUp();
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]);
  // A release off the face counts no click, though the face returns to cell 0.
  EXPECT_EQ(Clicks(), 0) << "released off the button: no click";

  // A full click on the face counts exactly once and does not leave the pressed cell behind.
  const POINT p = OnButton();
  bp::headless::Click(p.x, p.y);
  EXPECT_EQ(Clicks(), 1);
  EXPECT_NE(host.Pixel(kFaceX, kFaceY), cells.c[2]);
}

// Focus must be on the button for the space key to reach it.
TEST_F(BtnTest, SpaceBarPressLatchesUntilNextLeftRelease) {
  host.Run([&] { ::SetFocus(host.Dlg().m_btnSend.m_hWnd); });
  bp::headless::KeyDown(VK_SPACE);
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[2]);
  bp::headless::KeyUp(VK_SPACE);
  EXPECT_EQ(Clicks(), 1);
  // After the key is released the pressed cell stays drawn; only the following left-button click
  // at 363 returns it to cell 0.
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[2]) << "the key's release does not clear the latch";
  const POINT p = OnButton();
  bp::headless::Click(p.x, p.y);
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[0]);
}

// Disabled wins over the hover and pressed flags, which are set directly and then repainted with
// Invalidate(FALSE).
TEST_F(BtnTest, DisabledShowsCellThreeWithGreyTextEvenWhenHoveredOrPressed) {
  host.Run([&] { ::EnableWindow(host.Dlg().m_btnSend.m_hWnd, FALSE); });
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[3]);
  EXPECT_EQ(host.Pixel(kTextX, kTextY), ::GetSysColor(COLOR_GRAYTEXT));
  host.Save("ui_button_disabled.png");
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    b.m_bHover = TRUE;
    b.m_bPressed = TRUE;
    b.Invalidate(FALSE);
  });
  EXPECT_EQ(host.Pixel(kFaceX, kFaceY), cells.c[3]);
  EXPECT_EQ(host.Pixel(kTextX, kTextY), ::GetSysColor(COLOR_GRAYTEXT));
}

// With m_strText emptied, the point where text would sit shows plain face colour.
TEST_F(BtnTest, EmptyTextDrawsOnlyTheCell) {
  host.Run([&] {
    host.Dlg().m_btnSend.m_strText.Empty();
    host.Dlg().m_btnSend.InvalidateRect(nullptr, TRUE);
  });
  EXPECT_EQ(host.Pixel(kTextX, kTextY), cells.c[0]);
}

TEST_F(BtnTest, StretchedCellKeepsMagentaTransparent) {
  // Four 20 x 10 cells, each with a magenta hole at x 5..14, y 3..6, drawn into a 40 x 20 button.
  static const COLORREF kCell[4] = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(10, 10, 200), RGB(90, 90, 90)};
  // Strip 930 is 80 x 10: cx = x % 20 is the column within a cell, and x / 20 picks one of four
  // cell colours.
  RegisterBitmap(930, 80, 10, [](int x, int y) {
    const int cx = x % 20;
    return (cx >= 5 && cx < 15 && y >= 3 && y < 7) ? RGB(255, 0, 255) : kCell[x / 20];
  });
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    b.m_strText.Empty();
    // LoadStateBitmap with FALSE keeps the 40 x 20 window, so each 20 x 10 cell is drawn stretched
    // by two in each direction.
    b.MoveWindow(kBx, kBy, 40, 20);
    ASSERT_TRUE(b.LoadStateBitmap(930, FALSE));
    b.InvalidateRect(nullptr, TRUE);
  });
  EXPECT_EQ(host.Pixel(kBx + 2, kBy + 2), kCell[0]);
  // The far corner still shows cell 0, so the cell fills the whole 40 x 20 window.
  EXPECT_EQ(host.Pixel(kBx + 37, kBy + 17), kCell[0]);
  // The hole, doubled: x 10..29, y 6..13 shows the frame.
  EXPECT_EQ(host.Pixel(kBx + 10, kBy + 6), Pattern(kBx + 10, kBy + 6));
  // The hole's x 5..14 and y 3..6 double to x 10..29 and y 6..13; both extreme pixels show the
  // frame pattern.
  EXPECT_EQ(host.Pixel(kBx + 29, kBy + 13), Pattern(kBx + 29, kBy + 13));
  // The pixels just outside the doubled hole show the cell colour, so the transparent area is
  // exactly the scaled hole.
  EXPECT_EQ(host.Pixel(kBx + 9, kBy + 6), kCell[0]);
  EXPECT_EQ(host.Pixel(kBx + 30, kBy + 14), kCell[0]);
  host.Save("ui_button_stretched.png");
}

TEST_F(BtnTest, StripOf441ColumnsLeavesLastColumnUnused) {
  static const COLORREF kCell[4] = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(10, 10, 200), RGB(90, 90, 90)};
  // 441 columns hold four 110-wide cells in columns 0..439 plus one yellow column at 440.
  RegisterBitmap(931, 441, 30, [](int x, int) { return x == 440 ? RGB(255, 255, 0) : kCell[x / 110]; });
  int count = 0, width = 0;
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    b.m_strText.Empty();
    ASSERT_TRUE(b.LoadStateBitmap(931, TRUE));
    count = b.m_imgStates.GetImageCount();
    IMAGEINFO info{};
    // Image 3 is still 110 wide, so the extra column is not added to the last cell.
    b.m_imgStates.GetImageInfo(3, &info);
    width = info.rcImage.right - info.rcImage.left;
    ::EnableWindow(b.m_hWnd, FALSE);
  });
  EXPECT_EQ(count, 4);
  EXPECT_EQ(width, 110);
  // With the button disabled and resized to 110 by TRUE, both ends of cell 3 show its colour and
  // the yellow column never appears.
  EXPECT_EQ(host.Pixel(kBx, kBy + 15), kCell[3]);
  EXPECT_EQ(host.Pixel(kBx + 109, kBy + 15), kCell[3]);
}

TEST_F(BtnTest, CreateBitmapButtonWithMissingStripCreatesNothing) {
  BOOL created = TRUE;
  // made starts as a non-null dummy, so the check at 443 proves GetSafeHwnd actually returned
  // null.
  HWND made = reinterpret_cast<HWND>(1);
  host.Run([&] {
    CBtnEx b;
    // Strip 999 is never registered; the call must fail without creating a window or leaving a
    // child with id 777.
    created = b.CreateBitmapButton(300, 0, 999, 777, &host.Dlg());
    made = b.GetSafeHwnd();
  });
  EXPECT_FALSE(created);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(::GetDlgItem(host.Hwnd(), 777), nullptr);
}

// The first two arguments are the button's right end and top: 300 - 110 = 190 and 5 + 30 = 35 for
// strip 131's 110 x 30 cell.
TEST_F(BtnTest, CreateBitmapButtonSizesToOneCellLeftOfItsRightEnd) {
  CRect rc;
  host.Run([&] {
    static CBtnEx b;  // lives as long as the dialog's thread may touch it
    ASSERT_TRUE(b.CreateBitmapButton(300, 5, 131, 778, &host.Dlg()));
    b.GetWindowRect(&rc);
    host.Dlg().ScreenToClient(&rc);
    b.DestroyWindow();
  });
  EXPECT_EQ(rc, CRect(190, 5, 300, 35));
}

// A second SetToolTipText reuses the same tooltip window and keeps a single tool, replacing only
// its text.
TEST_F(BtnTest, ToolTipCreatedOnceAndTextReplaced) {
  HWND first = nullptr, second = nullptr;
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    b.SetToolTipText(CString(u"甲"));
    first = b.m_toolTip.GetSafeHwnd();
    b.SetToolTipText(CString(u"乙"));
    second = b.m_toolTip.GetSafeHwnd();
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(::SendMessageW(first, TTM_GETTOOLCOUNT, 0, 0), 1);

  Move(OnButton());
  Settle();  // tracking is armed by the move before the clock runs
  bp::headless::AdvanceClock(10);
  CString shown;
  host.Run([&] {
    CBtnEx& b = host.Dlg().m_btnSend;
    TOOLINFOW ti{};  // the whole button is the tool, known by its handle under its parent
    ti.hwnd = host.Dlg().m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(b.m_hWnd);
    ti.uFlags = TTF_IDISHWND;
    WCHAR buf[64] = {};
    ti.lpszText = buf;
    ::SendMessageW(first, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    shown = buf;
  });
  EXPECT_EQ(shown, CString(u"乙"));

  // The tip waits its automatic delay of 660 ms from the move, not the tooltip's default 500 ms.
  bp::headless::AdvanceClock(580);
  Settle();
  EXPECT_FALSE(::IsWindowVisible(first)) << "shown 590 ms after the move";
  bp::headless::AdvanceClock(80);
  Settle();
  EXPECT_TRUE(::IsWindowVisible(first)) << "not shown 670 ms after the move";
}

// The first cursor id is read with the default settings; the second after m_bHandCursor is set.
TEST_F(BtnTest, CursorIsArrowUnlessHandRequested) {
  Move(OnButton());
  bp::headless::WaitIdle();
  EXPECT_EQ(bp::headless::CursorId(), 32512);
  host.Run([&] { host.Dlg().m_btnSend.m_bHandCursor = TRUE; });
  // The pointer moves to a new point on the face, so the cursor is set again with the flag now
  // TRUE.
  Move(host.Screen(kBx + 30, kBy + 20));
  bp::headless::WaitIdle();
  EXPECT_EQ(bp::headless::CursorId(), 32649);
}
