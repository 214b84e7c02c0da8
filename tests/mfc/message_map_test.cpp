// Message maps: every handler signature the program uses, chaining to the base class's map,
// default processing through the window's own procedure, binding and unbinding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Temp.h"
#include "platform/mfc/afxwin.h"

namespace {

constexpr UINT WM_TEST_RESULT = WM_USER + 1;
// Handled only by CDerivedWnd's map, to show a base-class object does not see it.
constexpr UINT WM_TEST_DERIVED = WM_USER + 2;

// What reached the window's own (class) procedure.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Cleared in each test's SetUp, so checks see only that test's messages.
std::vector<Seen> g_classProc;

// Logs every message the class procedure receives; WM_NCHITTEST is answered here with HTCLIENT and
// all else goes to DefWindowProcW.
LRESULT ClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_classProc.push_back({m, w, l});
  if (m == WM_NCHITTEST) return HTCLIENT;
  return ::DefWindowProcW(h, m, w, l);
}

bool ClassProcSaw(UINT m) {
  for (const Seen& s : g_classProc)
    if (s.message == m) return true;
  return false;
}

const WCHAR* kClass = u"BpMfcMapTest";

// Registers once per process through the static; a failed ASSERT here returns only from this
// helper, with the failure still recorded.
void RegisterTestClass() {
  static const bool done = [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &ClassProc;
    wc.lpszClassName = kClass;
    return ::RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(done);
}

// Each handler stores its arguments in the fields below and most append a tag to calls, so tests
// check both what arrived and in what order.
class CBaseWnd : public CWnd {
 public:
  std::vector<std::string> calls;
  CPoint lastPoint;
  UINT lastUint = 0;
  int cx = 0, cy = 0;
  CWnd* cursorWnd = nullptr;
  UINT cursorMsg = 0;
  HDC eraseDC = nullptr;

  afx_msg void OnPaint() {
    CPaintDC dc(this);
    // CPaintDC brings the paint cycle's DC; "paint-nodc" would show it had none.
    calls.push_back(dc.GetSafeHdc() ? "paint" : "paint-nodc");
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    eraseDC = pDC->GetSafeHdc();
    calls.push_back("erase");
    return TRUE;
  }
  // The returned HTCAPTION goes back to the sender as the message's result.
  afx_msg LRESULT OnNcHitTest(CPoint point) {
    lastPoint = point;
    return HTCAPTION;
  }
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point) {
    lastUint = nHitTest, lastPoint = point;
    calls.push_back("ncdown");
  }
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
    lastUint = nHitTest, lastPoint = point;
    calls.push_back("ncdbl");
  }
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) {
    lastUint = nFlags, lastPoint = point;
    calls.push_back("dbl");
  }
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point) {
    lastUint = nFlags, lastPoint = point;
    calls.push_back("up");
  }
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
    lastUint = nFlags, lastPoint = point;
    calls.push_back("move");
    Default();  // default processing: the class procedure sees it
  }
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    cursorWnd = pWnd, lastUint = nHitTest, cursorMsg = message;
    return TRUE;
  }
  afx_msg void OnSize(UINT nType, int x, int y) {
    lastUint = nType, cx = x, cy = y;
    calls.push_back("size");
  }
  // The handle goes back to the sender as the LRESULT, checked as 0x1234 below.
  afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x1234)); }
  // (4, 2) gives 4 · 10 + 2 = 42 and (1, 1) gives 11.
  afx_msg LRESULT OnTestResult(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) * 10 + lParam; }
  afx_msg void OnCommand100() { calls.push_back("cmd100"); }
  afx_msg void OnClicked101() { calls.push_back("clicked101"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_SIZE()
  ON_WM_QUERYDRAGICON()
  ON_MESSAGE(WM_TEST_RESULT, &CBaseWnd::OnTestResult)
  ON_COMMAND(100, &CBaseWnd::OnCommand100)
  ON_BN_CLICKED(101, &CBaseWnd::OnClicked101)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  // Negates the size so a result shows which map's OnSize ran.
  afx_msg void OnSize(UINT, int x, int y) {
    cx = -x, cy = -y;
    calls.push_back("derived-size");
  }
  afx_msg LRESULT OnDerived(WPARAM, LPARAM) { return 77; }

  DECLARE_MESSAGE_MAP()
};

// Looked up before CBaseWnd's map; anything not listed here falls through to the base's entries.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_WM_SIZE()
  ON_MESSAGE(WM_TEST_DERIVED, &CDerivedWnd::OnDerived)
END_MESSAGE_MAP()

HWND MakeWindow(HWND parent = nullptr, int id = 0) {
  RegisterTestClass();
  // A child gets its id through the HMENU argument, as Win32 does for child windows; a top-level
  // popup gets none.
  return ::CreateWindowExW(0, kClass, u"t", parent ? (WS_CHILD | WS_VISIBLE) : WS_POPUP, 0, 0, 100, 80, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override { g_classProc.clear(); }
};

TEST_F(MessageMapTest, EachHandlerSignatureGetsItsArguments) {
  CBaseWnd w;
  HWND h = MakeWindow();
  ASSERT_TRUE(h);
  ASSERT_TRUE(w.SubclassWindow(h));

  // MAKELPARAM(−5, 300) stores −5 as an unsigned low word; the handler must sign-extend it back to
  // −5.
  EXPECT_EQ(::SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(-5, 300)), HTCAPTION);
  EXPECT_EQ(w.lastPoint, CPoint(-5, 300));

  ::SendMessageW(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTBOTTOMRIGHT), MAKELPARAM(10, -20));
  EXPECT_EQ(w.lastUint, static_cast<UINT>(HTBOTTOMRIGHT));
  EXPECT_EQ(w.lastPoint, CPoint(10, -20));
  ::SendMessageW(h, WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(3, 4));
  EXPECT_EQ(w.lastUint, static_cast<UINT>(HTCAPTION));

  ::SendMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7, 8));
  EXPECT_EQ(w.lastUint, static_cast<UINT>(MK_LBUTTON));
  EXPECT_EQ(w.lastPoint, CPoint(7, 8));
  ::SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  EXPECT_EQ(w.lastPoint, CPoint(-1, -1));

  // WM_SETCURSOR: the window, a sign-extended hit code (HTERROR is -2) and the mouse message.
  EXPECT_EQ(::SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTERROR, WM_LBUTTONDOWN)), TRUE);
  // The window handle in wParam maps back to the bound object itself.
  EXPECT_EQ(w.cursorWnd, &w);
  EXPECT_EQ(w.lastUint, static_cast<UINT>(HTERROR));
  EXPECT_EQ(w.cursorMsg, WM_LBUTTONDOWN);

  ::SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(382, 262));
  EXPECT_EQ(w.cx, 382);
  EXPECT_EQ(w.cy, 262);

  // The handle value from OnQueryDragIcon comes back unchanged as the result.
  EXPECT_EQ(::SendMessageW(h, WM_QUERYDRAGICON, 0, 0), 0x1234);

  EXPECT_EQ(::SendMessageW(h, WM_TEST_RESULT, 4, 2), 42);

  // WM_ERASEBKGND: the CDC wraps the message's DC, which survives the call.
  HDC mem = ::CreateCompatibleDC(nullptr);
  // The handler's CDC wraps the DC from wParam; DeleteDC succeeding afterwards shows the wrapper
  // did not delete it.
  EXPECT_EQ(::SendMessageW(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0), TRUE);
  EXPECT_EQ(w.eraseDC, mem);
  EXPECT_TRUE(::DeleteDC(mem));

  // Handlers that only return a result or store arguments add no tag, so they are absent from the
  // list.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"ncdown", "ncdbl", "dbl", "up", "size", "erase"}));
  // A message the map handles never reaches the class procedure.
  EXPECT_FALSE(ClassProcSaw(WM_NCHITTEST));
}

TEST_F(MessageMapTest, CommandsMatchIdAndCode) {
  CBaseWnd w;
  ASSERT_TRUE(w.SubclassWindow(MakeWindow()));
  ::SendMessageW(w.m_hWnd, WM_COMMAND, MAKEWPARAM(100, 0), 0);
  ::SendMessageW(w.m_hWnd, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
  ::SendMessageW(w.m_hWnd, WM_COMMAND, MAKEWPARAM(101, 5), 0);  // another notification: not a click
  ::SendMessageW(w.m_hWnd, WM_COMMAND, MAKEWPARAM(102, 0), 0);
  // BN_CLICKED is code 0, so (101, 5) is not a click; it and unmapped id 102 go to the class
  // procedure, giving 2 below.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cmd100", "clicked101"}));
  int unhandled = 0;
  for (const Seen& s : g_classProc)
    if (s.message == WM_COMMAND) ++unhandled;
  EXPECT_EQ(unhandled, 2);
}

TEST_F(MessageMapTest, DerivedMapWinsAndChainsToTheBase) {
  CDerivedWnd w;
  ASSERT_TRUE(w.SubclassWindow(MakeWindow()));
  ::SendMessageW(w.m_hWnd, WM_SIZE, 0, MAKELPARAM(10, 20));
  // The derived OnSize ran: 10 was negated.
  EXPECT_EQ(w.cx, -10);
  EXPECT_EQ(::SendMessageW(w.m_hWnd, WM_TEST_DERIVED, 0, 0), 77);
  EXPECT_EQ(::SendMessageW(w.m_hWnd, WM_TEST_RESULT, 1, 1), 11);  // from the base's map
  ::SendMessageW(w.m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  // Only derived-size: the base's OnSize is hidden, while WM_NCLBUTTONDOWN, absent from the
  // derived map, reaches the base's handler.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"derived-size", "ncdown"}));
  // A base-class object does not see the derived entries.
  CBaseWnd b;
  ASSERT_TRUE(b.SubclassWindow(MakeWindow()));
  // Unmapped for a CBaseWnd, the message goes on to the class procedure and does not produce 77.
  EXPECT_NE(::SendMessageW(b.m_hWnd, WM_TEST_DERIVED, 0, 0), 77);
  EXPECT_TRUE(ClassProcSaw(WM_TEST_DERIVED));
}

TEST_F(MessageMapTest, DefaultHandsTheCurrentMessageToTheClassProcedure) {
  CBaseWnd w;
  ASSERT_TRUE(w.SubclassWindow(MakeWindow()));
  ::SendMessageW(w.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 12));
  ASSERT_FALSE(g_classProc.empty());
  // Default, called inside OnMouseMove, forwarded the message with its original wParam and lParam.
  const Seen& last = g_classProc.back();
  EXPECT_EQ(last.message, WM_MOUSEMOVE);
  EXPECT_EQ(last.wParam, MK_LBUTTON);
  EXPECT_EQ(last.lParam, MAKELPARAM(11, 12));
  // Outside a message of its own window Default does nothing.
  g_classProc.clear();
  EXPECT_EQ(w.Default(), 0);
  EXPECT_TRUE(g_classProc.empty());
}

TEST_F(MessageMapTest, PaintThroughTheMap) {
  CBaseWnd w;
  ASSERT_TRUE(w.SubclassWindow(MakeWindow()));
  // Showing sends messages of its own; the calls are cleared after it so only the invalidation's
  // are counted.
  w.ShowWindow(SW_SHOW);
  w.calls.clear();
  w.Invalidate(TRUE);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"erase", "paint"}));
}

TEST_F(MessageMapTest, BindingAndUnbinding) {
  HWND h = MakeWindow();
  {
    CBaseWnd w;
    // A null handle is refused.
    EXPECT_FALSE(w.SubclassWindow(nullptr));
    ASSERT_TRUE(w.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &w);
    EXPECT_EQ(CWnd::FromHandle(h), &w);
    CBaseWnd other;
    EXPECT_FALSE(other.SubclassWindow(h));  // one object per window
  }
  h = MakeWindow();  // the first one went with its object

  // A temporary wrapper is kept per thread until the idle purge.
  bp::mfc::PurgeTemps();
  // An unbound window gets a temporary wrapper: the same one on repeat, never a permanent binding.
  CWnd* t = CWnd::FromHandle(h);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_hWnd, h);
  EXPECT_EQ(CWnd::FromHandle(h), t);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(bp::mfc::TempCount(), 1);
  bp::mfc::PurgeTemps();
  EXPECT_EQ(bp::mfc::TempCount(), 0);
  EXPECT_TRUE(::IsWindow(h));  // purging never destroys
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

  // A bound object's end destroys its window; DestroyWindow unbinds it.
  {
    CBaseWnd w;
    // The object's destructor destroys the window it holds.
    ASSERT_TRUE(w.SubclassWindow(h));
  }
  EXPECT_FALSE(::IsWindow(h));
  CBaseWnd w2;
  HWND h2 = MakeWindow();
  ASSERT_TRUE(w2.SubclassWindow(h2));
  EXPECT_TRUE(w2.DestroyWindow());
  // DestroyWindow clears m_hWnd and removes the permanent binding.
  EXPECT_EQ(w2.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h2), nullptr);
  EXPECT_TRUE(ClassProcSaw(WM_NCDESTROY));  // the class procedure still saw the end
}

// Counts DrawItem calls and keeps the last item state, to show which object drew.
class CSelfDrawn : public CButton {
 public:
  int draws = 0;
  UINT state = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++draws;
    state = dis->itemState;
  }
};

TEST_F(MessageMapTest, DrawItemGoesBackToTheControlsObject) {
  CBaseWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(MakeWindow()));
  CSelfDrawn child;
  ASSERT_TRUE(child.SubclassWindow(MakeWindow(parent.m_hWnd, 5)));
  DRAWITEMSTRUCT dis{};
  dis.hwndItem = child.m_hWnd;
  dis.itemState = ODS_SELECTED;
  // The parent's map hands WM_DRAWITEM to the object bound to hwndItem, and the message returns
  // TRUE.
  EXPECT_EQ(::SendMessageW(parent.m_hWnd, WM_DRAWITEM, 5, reinterpret_cast<LPARAM>(&dis)), TRUE);
  EXPECT_EQ(child.draws, 1);
  EXPECT_EQ(child.state, ODS_SELECTED);
  // A control with no object of its own: the parent's default processing.
  HWND plain = MakeWindow(parent.m_hWnd, 6);
  dis.hwndItem = plain;
  g_classProc.clear();
  ::SendMessageW(parent.m_hWnd, WM_DRAWITEM, 6, reinterpret_cast<LPARAM>(&dis));
  // An item with no bound object leaves the other control's count unchanged.
  EXPECT_EQ(child.draws, 1);
  EXPECT_TRUE(ClassProcSaw(WM_DRAWITEM));
}

// Logs id · 1000 + message; the top-level window logs with id 0. take decides whether the message
// is consumed.
class CFilter : public CWnd {
 public:
  std::vector<UINT>* log = nullptr;
  BOOL take = FALSE;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    log->push_back(static_cast<UINT>(::GetDlgCtrlID(m_hWnd)) * 1000 + pMsg->message);
    return take;
  }
};

TEST_F(MessageMapTest, PreTranslateWalksFromTheTargetUpThroughItsParents) {
  std::vector<UINT> log;
  CFilter top, mid, leaf;
  top.log = mid.log = leaf.log = &log;
  ASSERT_TRUE(top.SubclassWindow(MakeWindow()));
  ASSERT_TRUE(mid.SubclassWindow(MakeWindow(top.m_hWnd, 2)));
  ASSERT_TRUE(leaf.SubclassWindow(MakeWindow(mid.m_hWnd, 3)));
  MSG msg{};
  msg.hwnd = leaf.m_hWnd;
  msg.message = WM_MOUSEMOVE;
  // A null stop walks from the target up to the top window; nobody takes the message, so the walk
  // returns FALSE.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(nullptr, &msg));
  EXPECT_EQ(log, (std::vector<UINT>{3000 + WM_MOUSEMOVE, 2000 + WM_MOUSEMOVE, 0 + WM_MOUSEMOVE}));
  log.clear();
  // Stopping at mid asks leaf and mid only.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(mid.m_hWnd, &msg));  // stops after hWndStop
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  mid.take = TRUE;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &msg));
  EXPECT_EQ(log.size(), 2u);  // taken by the middle one: the top is not asked
}

TEST_F(MessageMapTest, WindowWrappers) {
  CBaseWnd w;
  ASSERT_TRUE(w.SubclassWindow(MakeWindow()));
  ::SetWindowTextW(w.m_hWnd, u"发送");
  CString text;
  w.GetWindowText(text);
  EXPECT_TRUE(text == u"发送");
  ::SetWindowTextW(w.m_hWnd, u"");
  w.GetWindowText(text);
  EXPECT_TRUE(text.IsEmpty());

  const DWORD style = w.GetStyle();
  EXPECT_TRUE(w.ModifyStyle(0, WS_MINIMIZEBOX));
  EXPECT_EQ(w.GetStyle(), style | WS_MINIMIZEBOX);
  EXPECT_FALSE(w.ModifyStyle(0, WS_MINIMIZEBOX));  // no change
  EXPECT_TRUE(w.ModifyStyle(WS_MINIMIZEBOX, 0));
  EXPECT_EQ(w.GetStyle(), style);
  EXPECT_TRUE(w.ModifyStyleEx(0, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
  // Removing bits returns TRUE because some of them were set, and clears them all.
  EXPECT_TRUE(w.ModifyStyleEx(0x101, 0));
  EXPECT_EQ(::GetWindowLongPtrW(w.m_hWnd, GWL_EXSTYLE) & 0x101, 0);

  // Takes x, y, width, height: (10, 20, 30, 40) is the rect (10, 20, 40, 60).
  w.MoveWindow(10, 20, 30, 40);
  CRect rc;
  w.GetWindowRect(rc);
  EXPECT_EQ(rc, CRect(10, 20, 40, 60));
  // SWP_NOMOVE keeps (10, 20); the new size 50×60 gives (10, 20, 60, 80).
  w.SetWindowPos(nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(10, 20, 60, 80));
  w.MoveWindow(CRect(1, 2, 3, 4));
  w.GetClientRect(rc);
  // The 2×2 window rect gives a 2×2 client rect, so this popup has no non-client border.
  EXPECT_EQ(rc, CRect(0, 0, 2, 2));
  CPoint p(6, 7);
  // The client origin is at screen (1, 2), so (6, 7) becomes (5, 5).
  w.ScreenToClient(&p);
  EXPECT_EQ(p, CPoint(5, 5));

  CBaseWnd child;
  ASSERT_TRUE(child.SubclassWindow(MakeWindow(w.m_hWnd, 42)));
  // GetDlgItem finds the child by id, and FromHandle returns its bound object rather than a
  // temporary.
  EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(w.m_hWnd, 42)), &child);
  EXPECT_EQ(child.GetParent(), &w);
  EXPECT_EQ(::GetDlgCtrlID(child.m_hWnd), 42);
  EXPECT_EQ(::GetDlgItem(w.m_hWnd, 43), nullptr);
  // Purges any temporary wrappers the lookups made.
  bp::mfc::PurgeTemps();
}

class CHookedButton : public CButton {
 public:
  CString seenText;
  bool wasBound = false;
  // Runs after binding, so the object is already found by handle, and before the caller sees the
  // window; the style change made here persists.
  void PreSubclassWindow() override {
    GetWindowText(seenText);
    wasBound = CWnd::FromHandlePermanent(m_hWnd) == this;
    ModifyStyle(0, BS_OWNERDRAW);
  }
};

TEST_F(MessageMapTest, CreateRunsTheSubclassHookAndControlsKeepTheirFont) {
  CBaseWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(MakeWindow()));
  CHookedButton button;
  // Only WS_VISIBLE is passed; the check below shows WS_CHILD was added and the hook made the
  // button owner-drawn.
  ASSERT_TRUE(button.Create(u"关闭", WS_VISIBLE, CRect(10, 0, 43, 36), &parent, 50000));
  EXPECT_TRUE(button.seenText == u"关闭");
  EXPECT_TRUE(button.wasBound);
  // BS_TYPEMASK isolates the button type from the other style bits.
  EXPECT_EQ(button.GetStyle() & (WS_CHILD | BS_TYPEMASK), WS_CHILD | BS_OWNERDRAW);
  EXPECT_EQ(::GetDlgCtrlID(button.m_hWnd), 50000);
  EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(parent.m_hWnd, 50000)), &button);
  EXPECT_FALSE(button.Create(u"again", 0, CRect(), &parent, 1));  // bound already

  CFont font;
  LOGFONTW lf{};
  lf.lfHeight = -12;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  button.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), FALSE);
  // The control hands back the handle it was given.
  EXPECT_EQ(button.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(font.m_hObject));
  // The button is destroyed while the font still lives; font was declared later and so is
  // destroyed first.
  button.DestroyWindow();
  bp::mfc::PurgeTemps();
}

}  // namespace
