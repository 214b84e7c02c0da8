// Dialogs from templates: parsing, dialog units, modal runs ended by the dialog procedure and by
// WM_SYSCOMMAND SC_CLOSE, the keyboard defaults, and a worker's SendMessageW to a control while
// the modal loop runs. The dialogs run on a UI thread of their own; the test drives it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/user/dialog_template.h"
#include "tests/user/support.h"

namespace {

namespace hl = bp::headless;

// DIALOG gives x, y, width and height in dialog units; each CONTROL gives text, id, class, style
// and a rectangle of left, top, width and height. Id 2 is IDCANCEL.
const char kTemplate[] =
    "# a test dialog\n"
    "DIALOG 10, 20, 200, 100\n"
    "STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT\n"
    "EXSTYLE WS_EX_APPWINDOW\n"
    "CAPTION \"Test \\\"dialog\\\"\"\n"
    "FONT 9, \"Bugpost Test\"\n"
    "BEGIN\n"
    "  CONTROL \"发送\", 1000, \"Button\", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 8, 40, 14\n"
    "  CONTROL \"Static\", 1001, \"Static\", WS_VISIBLE | WS_GROUP | SS_LEFT, 8, 30, 100, 10\n"
    "  CONTROL \"\", 1002, \"msctls_progress32\", WS_VISIBLE | WS_BORDER, 8, 50, 100, 4\n"
    "  CONTROL \"Cancel\", 2, \"Button\", WS_VISIBLE | WS_TABSTOP, 60, 8, 40, 14\n"
    "END\n";
// The id under which SetUp registers kTemplate as an RT_DIALOG resource, so CreateDialogParamW in
// ModalThread loads this text.
constexpr int kTemplateId = 900;

TEST(DialogTemplate, ParsesStatementsAndControls) {
  bp::user::DialogTemplate t;
  std::string error;
  ASSERT_TRUE(bp::user::ParseDialogTemplate(kTemplate, &t, &error)) << error;
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.cy, 100);
  EXPECT_EQ(t.style, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT);
  EXPECT_EQ(t.exStyle, WS_EX_APPWINDOW);
  EXPECT_EQ(t.caption, u"Test \"dialog\"");
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.fontFace, u"Bugpost Test");
  ASSERT_EQ(t.items.size(), 4u);
  EXPECT_EQ(t.items[0].text, u"发送");
  EXPECT_EQ(t.items[0].id, 1000);
  // The parser adds WS_CHILD to the control's style although the template does not list it.
  EXPECT_EQ(t.items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  EXPECT_EQ(t.items[2].className, u"msctls_progress32");
  EXPECT_EQ(t.items[3].id, IDCANCEL);
  // Text after a NUL (an embedded resource ends with one) is not read.
  const std::string withTail = std::string(kTemplate) + '\0' + "garbage";
  ASSERT_TRUE(bp::user::ParseDialogTemplate(withTail, &t, &error)) << error;
  EXPECT_EQ(t.items.size(), 4u);
}

TEST(DialogTemplate, RefusesMalformedTemplates) {
  // In order: empty input, STYLE before DIALOG, DIALOG with three numbers, an unknown style name,
  // a CONTROL with six fields, an unterminated string, no END, an unknown statement, a numeric
  // style and a CONTROL with an extra field.
  const char* bad[] = {
      "",
      "STYLE WS_POPUP\nDIALOG 0,0,1,1\nBEGIN\nEND\n",
      "DIALOG 0, 0, 10\nBEGIN\nEND\n",
      "DIALOG 0,0,1,1\nSTYLE WS_NOSUCH\nBEGIN\nEND\n",
      "DIALOG 0,0,1,1\nBEGIN\nCONTROL \"a\", 1, \"Button\", WS_VISIBLE, 0, 0\nEND\n",
      "DIALOG 0,0,1,1\nBEGIN\nCONTROL \"unterminated, 1, \"Button\", 0, 0, 0, 1, 1\nEND\n",
      "DIALOG 0,0,1,1\nBEGIN\n",
      "DIALOG 0,0,1,1\nWHATEVER 1\nBEGIN\nEND\n",
      "DIALOG 0,0,1,1\nSTYLE 0x10\nBEGIN\nEND\n",
      "DIALOG 0,0,1,1\nBEGIN\nCONTROL \"a\", 1, \"Button\", WS_VISIBLE, 0, 0, 1, 1, 0x4\nEND\n",
  };
  for (const char* t : bad) {
    bp::user::DialogTemplate out;
    std::string error;
    EXPECT_FALSE(bp::user::ParseDialogTemplate(t, &out, &error)) << t;
    // A refusal must also leave a message in error.
    EXPECT_FALSE(error.empty());
  }
}

// State shared between the UI thread and the test.
struct ModalRun {
  // Set in WM_INITDIALOG; Start polls it to learn that the UI thread has built the dialog.
  std::atomic<HWND> dialog{nullptr};
  std::atomic<int> initDialogs{0};
  std::atomic<int> commands{0};
  std::atomic<int> lastCommand{0};
  std::atomic<int> sends{0};
  // -100 means the run has not ended; ModalThread's loop stops once End stores any other value.
  std::atomic<INT_PTR> result{-100};
  std::atomic<bool> done{false};
  // Plain bools: a test sets them before Start creates the UI thread, which only reads them.
  // endOnSend ends the run with 7 on command 1000; hideOnSend hides button 1000 on that command.
  bool endOnSend = true;
  bool hideOnSend = false;
};
ModalRun* g_run = nullptr;

// Ends the run after the current message (the queue is woken in case it is empty).
void End(HWND h, INT_PTR result) {
  // The result is stored before the post so the loop already sees a value other than -100 whenever
  // it next checks.
  g_run->result = result;
  PostMessageW(h, WM_NULL, 0, 0);
}

INT_PTR CALLBACK TestDlgProc(HWND h, UINT m, WPARAM w, LPARAM) {
  switch (m) {
    // Returning TRUE lets the dialog manager give the focus to the first tab stop, button 1000,
    // which the keyboard tests rely on.
    case WM_INITDIALOG:
      g_run->dialog = h;
      g_run->initDialogs++;
      return TRUE;
    // The dialog's default handling turns SC_CLOSE and Escape into a WM_COMMAND with IDCANCEL,
    // which is how the close tests find IDCANCEL in lastCommand.
    case WM_COMMAND:
      g_run->commands++;
      g_run->lastCommand = LOWORD(w);
      if (LOWORD(w) == 1000) g_run->sends++;
      if (LOWORD(w) == IDCANCEL) End(h, IDCANCEL);
      // Hiding comes before End, so with both flags set the button is hidden as the run ends.
      if (LOWORD(w) == 1000 && g_run->hideOnSend) ShowWindow(GetDlgItem(h, 1000), SW_HIDE);
      if (LOWORD(w) == 1000 && g_run->endOnSend) End(h, 7);
      return TRUE;
  }
  return FALSE;
}

DWORD ModalThread(LPVOID) {
  // A modal run as the framework's dialog makes it: the dialog manager sees each message first.
  HWND d = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kTemplateId), nullptr, TestDlgProc, 0);
  MSG m;
  // The loop stops when the dialog is gone, when End has set a result, or on WM_QUIT; a worker's
  // cross-thread SendMessageW is handled while this thread waits inside GetMessageW.
  while (IsWindow(d) && g_run->result == -100 && GetMessageW(&m, nullptr, 0, 0)) {
    // IsDialogMessageW turns Enter, Escape, space and Tab into button commands and focus moves;
    // only the messages it declines are translated and dispatched.
    if (!IsDialogMessageW(d, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Destroying here is what leaves the ended dialogs gone; done is set last, so a test reading it
  // true knows the window has been destroyed.
  if (IsWindow(d)) DestroyWindow(d);
  g_run->done = true;
  return 0;
}

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Use();
    hl::MovePointer(5000, 5000);
    // Registered again for each test, with sizeof(kTemplate) bytes, which include the final NUL.
    bp::res::Add(RT_DIALOG, kTemplateId, reinterpret_cast<const std::uint8_t*>(kTemplate), sizeof(kTemplate));
    // g_run lets the plain dialog procedure reach this test's run; TearDown clears it.
    g_run = &run;
  }
  void Start() {
    thread = CreateThread(nullptr, 0, ModalThread, nullptr, 0, nullptr);
    // Waits up to about two seconds, 2000 polls of 1 ms, for WM_INITDIALOG; WaitIdle then lets the
    // first layout and paint finish.
    for (int i = 0; i < 2000 && !run.dialog; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(run.dialog.load());
    ASSERT_TRUE(hl::WaitIdle());
  }
  void Finish() {
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // A null thread tells TearDown that the run has already ended.
    thread = nullptr;
  }
  void TearDown() override {
    if (thread) {
      // Never leave the UI thread running into the next test.
      if (IsWindow(run.dialog)) PostMessageW(run.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      WaitForSingleObject(thread, 5000);
      CloseHandle(thread);
    }
    g_run = nullptr;
  }
  ModalRun run;
  HANDLE thread = nullptr;
};

TEST_F(ModalTest, ControlsComeFromTheTemplateInDialogUnits) {
  Start();
  HWND d = run.dialog;
  EXPECT_EQ(run.initDialogs.load(), 1);
  EXPECT_TRUE(IsWindowVisible(d));
  WCHAR cls[32];
  HWND b = GetDlgItem(d, 1000);
  ASSERT_TRUE(b);
  GetClassNameW(b, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"Button");
  EXPECT_EQ(GetDlgCtrlID(b), 1000);
  EXPECT_TRUE(GetWindowLongPtrW(b, GWL_STYLE) & WS_CHILD);
  WCHAR text[16];
  GetWindowTextW(b, text, 16);
  EXPECT_EQ(std::u16string(text), u"发送");
  ASSERT_TRUE(GetDlgItem(d, 1002));
  GetClassNameW(GetDlgItem(d, 1002), cls, 32);
  EXPECT_EQ(std::u16string(cls), u"msctls_progress32");
  // Every control has the dialog font, and sits where the font's dialog units put its template
  // rectangle: a quarter of the average Latin letter across, an eighth of the cell height down.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)), font);
  LOGFONTW lf{};
  GetObjectW(font, sizeof(lf), &lf);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Bugpost Test");
  // 9 points come out as -12: MulDiv(9, 96, 72) is 12 at 96 pixels per inch, and the minus sign
  // asks for the character height.
  EXPECT_EQ(lf.lfHeight, -12);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE letters{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The width of the 52 letters over 26 is twice the average letter width, so adding 1 and halving
  // rounds it to the nearest pixel, e.g. 338 pixels give 13 and then 7; by is the font's cell
  // height.
  const int bx = (letters.cx / 26 + 1) / 2, by = tm.tmHeight;
  auto map = [&](RECT r) { return RECT{MulDiv(r.left, bx, 4), MulDiv(r.top, by, 8), MulDiv(r.right, bx, 4), MulDiv(r.bottom, by, 8)}; };
  // The static's template rectangle 8, 30, 100, 10 as left, top, right, bottom; with bx 7 its left
  // maps to MulDiv(8, 7, 4) = 14 pixels.
  const RECT du = map(RECT{8, 30, 108, 40});
  RECT dr, sr;
  GetWindowRect(d, &dr);
  GetWindowRect(GetDlgItem(d, 1001), &sr);
  // Offsets are taken between the two window rectangles, so the control's mapped position must
  // line up with the dialog window's own corner.
  EXPECT_EQ(sr.left - dr.left, du.left);
  EXPECT_EQ(sr.top - dr.top, du.top);
  EXPECT_EQ(sr.right - sr.left, du.right - du.left);
  EXPECT_GT(du.left, 8) << "dialog units are larger than pixels with a 12-pixel font";
  // The dialog's own 10, 20, 200, 100 maps through the same units to its screen position and size.
  const RECT dlgDu = map(RECT{10, 20, 210, 120});
  EXPECT_EQ(dr.left, dlgDu.left);
  EXPECT_EQ(dr.right - dr.left, dlgDu.right - dlgDu.left);
  // GetFocus reports the calling thread's focus, while the dialog and its focus belong to the UI
  // thread.
  EXPECT_EQ(GetFocus(), nullptr) << "focus is per thread: the test thread has none";
  // endOnSend is still true, so command 1000 ends the run with 7.
  PostMessageW(d, WM_COMMAND, 1000, 0);
  Finish();
  EXPECT_EQ(run.result.load(), 7);
}

TEST_F(ModalTest, EndedByEndDialogFromAClick) {
  Start();
  RECT r;
  GetWindowRect(GetDlgItem(run.dialog, 1000), &r);
  // Three pixels inside the button's top-left corner, so the click lands on the button.
  hl::Click(r.left + 3, r.top + 3);
  Finish();
  EXPECT_EQ(run.result.load(), 7);
  EXPECT_FALSE(IsWindow(run.dialog)) << "the modal run destroys its dialog";
}

TEST_F(ModalTest, EndedBySysCommandClose) {
  Start();
  PostMessageW(run.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  Finish();
  EXPECT_EQ(run.result.load(), IDCANCEL);
  // lastCommand shows that the close reached the procedure as the IDCANCEL command.
  EXPECT_EQ(run.lastCommand.load(), IDCANCEL);
}

TEST_F(ModalTest, EndedByAltF4) {
  Start();
  hl::KeyDown(VK_MENU);
  hl::PressKey(VK_F4);
  hl::KeyUp(VK_MENU);
  Finish();
  EXPECT_EQ(run.result.load(), IDCANCEL);
}

TEST_F(ModalTest, KeyboardDefaults) {
  // With endOnSend false, commands from button 1000 are only counted and the run goes on.
  run.endOnSend = false;
  Start();
  HWND d = run.dialog;
  // Enter goes to the default push button.
  hl::PressKey(VK_RETURN);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(run.lastCommand.load(), 1000);
  EXPECT_EQ(run.commands.load(), 1);
  // Space on the focused button (the first tab stop) clicks it.
  hl::PressKey(VK_SPACE);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(run.commands.load(), 2);
  // Hidden, the default button cannot be pressed with Enter (the style is the visibility).
  HWND b = GetDlgItem(d, 1000);
  // Clearing WS_VISIBLE straight in the style, without ShowWindow, is enough to stop Enter.
  SetWindowLongPtrW(b, GWL_STYLE, GetWindowLongPtrW(b, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
  hl::PressKey(VK_RETURN);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(run.commands.load(), 2);
  // Escape cancels.
  hl::PressKey(VK_ESCAPE);
  Finish();
  EXPECT_EQ(run.result.load(), IDCANCEL);
}

// The report dialog hides its send button while a report goes out: neither Enter nor the space
// bar may press it then, though it had the focus. The focus moves on to the next control that
// can take it (here the Cancel button).
TEST_F(ModalTest, AHiddenButtonTakesNoKeys) {
  run.endOnSend = false;
  // The button is hidden inside the click's own WM_COMMAND, while it still holds the focus.
  run.hideOnSend = true;
  Start();
  RECT r;
  GetWindowRect(GetDlgItem(run.dialog, 1000), &r);
  hl::Click(r.left + 3, r.top + 3);
  ASSERT_TRUE(hl::WaitIdle());
  ASSERT_EQ(run.sends.load(), 1);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(run.dialog, 1000)));
  hl::PressKey(VK_RETURN);
  ASSERT_TRUE(hl::WaitIdle());
  EXPECT_EQ(run.sends.load(), 1) << "Enter: the default button is hidden";
  // Space goes to Cancel, which now has the focus, so the run ends with IDCANCEL while sends stays
  // 1.
  hl::PressKey(VK_SPACE);
  Finish();
  EXPECT_EQ(run.sends.load(), 1);
  EXPECT_EQ(run.result.load(), IDCANCEL) << "the keys went to the control that has the focus now";
}

// The worker stores its count here as its last step; the test reads it only after waiting on the
// worker's handle.
std::atomic<DWORD> g_progressSendsOk{0};

DWORD ProgressWorker(LPVOID p) {
  HWND bar = static_cast<HWND>(p);
  DWORD ok = 0;
  for (int i = 0; i <= 100; ++i) {
    // A cross-thread SendMessageW returns once the UI thread, waiting in the modal loop, has
    // handled it; the result is the position before this one, 0 for the first send and i - 1
    // after.
    LRESULT old = SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(i), 0);
    // Each send returns after the UI thread has stored the position.
    if (old == (i == 0 ? 0 : i - 1)) ++ok;
  }
  g_progressSendsOk = ok;
  return 0;
}

TEST_F(ModalTest, WorkerSendsToAControlWhileTheModalLoopRuns) {
  run.endOnSend = false;
  Start();
  HWND bar = GetDlgItem(run.dialog, 1002);
  HANDLE worker = CreateThread(nullptr, 0, ProgressWorker, bar, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  // i runs from 0 through 100, so all 101 sends must have returned the position set before them.
  EXPECT_EQ(g_progressSendsOk.load(), 101u);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
  // The sends must not end the modal run.
  EXPECT_FALSE(run.done.load());
  ASSERT_TRUE(hl::WaitIdle());
  // Saves the dialog with its bar at 100 as a test artifact.
  EXPECT_TRUE(hl::SavePng(run.dialog, hl::ArtifactPath("user_test_dialog.png")));
  PostMessageW(run.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  Finish();
}

TEST(DialogResource, Template102FromTheResources) {
  hl::Use();
  // A lambda without captures converts to the DLGPROC pointer, so the handle comes out through a
  // static, reset before each run.
  static HWND s_dialog;
  s_dialog = nullptr;
  HWND d = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(102), nullptr,
                              [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
                                if (m == WM_INITDIALOG) s_dialog = h;
                                return FALSE;
                              },
                              0);
  ASSERT_TRUE(d);
  EXPECT_EQ(s_dialog, d);
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(d, GWL_STYLE));
  // Only these bits are required; other style bits may be set too.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(d, GWL_EXSTYLE)), WS_EX_APPWINDOW);
  struct Want {
    int id;
    const char16_t* cls;
    const char16_t* text;
    DWORD style;
  } want[] = {{1000, u"Button", u"发送", WS_TABSTOP | BS_DEFPUSHBUTTON},
              {1001, u"Static", u"Static", WS_GROUP | SS_LEFT},
              {1002, u"msctls_progress32", u"", WS_BORDER},
              {1003, u"Static", u"Static", WS_GROUP | SS_LEFT}};
  HWND prev = nullptr;
  for (auto& w : want) {
    HWND c = GetDlgItem(d, w.id);
    ASSERT_TRUE(c) << w.id;
    WCHAR buf[64];
    GetClassNameW(c, buf, 64);
    EXPECT_EQ(std::u16string(buf), w.cls);
    GetWindowTextW(c, buf, 64);
    EXPECT_EQ(std::u16string(buf), w.text);
    DWORD s = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE));
    // Each control needs WS_CHILD, WS_VISIBLE and its listed bits; further bits are allowed.
    EXPECT_EQ(s & (w.style | WS_CHILD | WS_VISIBLE), w.style | WS_CHILD | WS_VISIBLE) << w.id;
    if (prev) {
      // Sibling order must follow the order of the controls in the template.
      EXPECT_EQ(GetWindow(prev, GW_HWNDNEXT), c) << "template order";
    }
    prev = c;
  }
  DestroyWindow(d);
}

}  // namespace
