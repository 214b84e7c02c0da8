// The message core: classes, window procedures, window longs, queues, posting and sending across
// threads. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows.h"

namespace {

// Receives the message number of every call to LoggingProc while non-null; a test points it at a
// local vector and sets it back to null before that vector leaves scope, since CoreLog windows
// keep calling the procedure later.
std::vector<UINT>* g_log = nullptr;

// Shared procedure of the CoreLog class: WM_USER + 7 answers twice its wParam without reaching the
// default procedure, so wParam 21 gives 42; every other message goes to DefWindowProcW.
LRESULT LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_log) g_log->push_back(m);
  if (m == WM_USER + 7) return static_cast<LRESULT>(w * 2);
  return DefWindowProcW(h, m, w, l);
}

// Registers a class with only a procedure and a name and returns its atom, or 0 when the name is
// already taken; several tests ignore the result because another test in the same process may have
// registered CoreLog first.
ATOM RegisterOnce(const char16_t* name, WNDPROC proc) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  ATOM a = RegisterClassExW(&wc);
  return a;
}

// Top-level window with no style bits, so it is neither visible nor parented, with zero size and
// an empty title; used where a test only needs a message target.
HWND HiddenWindow(const char16_t* cls) {
  return CreateWindowExW(0, cls, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST(MessageCore, CreationMessagesLongsAndSubclassing) {
  ASSERT_NE(RegisterOnce(u"CoreLog", LoggingProc), 0);
  EXPECT_EQ(RegisterOnce(u"CoreLog", LoggingProc), 0) << "a class is registered once";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  std::vector<UINT> log;
  // Creation messages are logged from here on; the vector lives in this stack frame.
  g_log = &log;
  HWND h = CreateWindowExW(WS_EX_APPWINDOW, u"CoreLog", u"title", WS_POPUP, 10, 20, 30, 40, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(h);
  // Only the first two entries are checked because other messages may follow WM_CREATE.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], WM_NCCREATE);
  EXPECT_EQ(log[1], WM_CREATE);
  WCHAR text[16];
  // The length excludes the terminator: "title" is 5 units, which fits the 16-unit buffer.
  EXPECT_EQ(GetWindowTextW(h, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"title");

  EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP));
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_APPWINDOW));
  // SetWindowLongPtrW returns the previous style, plain WS_POPUP, and the added WS_DISABLED must
  // take effect at once in IsWindowEnabled.
  EXPECT_EQ(SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP | WS_DISABLED), static_cast<LONG_PTR>(WS_POPUP));
  EXPECT_FALSE(IsWindowEnabled(h));
  // The class reserves no extra window bytes, so offset 8 is out of range and the call fails with
  // 0.
  EXPECT_EQ(SetWindowLongPtrW(h, 8, 99), 0) << "no extra bytes";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Subclass: the new procedure sees the message first and forwards it.
  static WNDPROC s_old;
  // Both are static because the lambda below captures nothing, which is the only way a lambda
  // converts to a WNDPROC function pointer.
  static int s_seen;
  s_seen = 0;
  // The stored procedure is LoggingProc itself, which the subclass forwards to.
  s_old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
  EXPECT_EQ(s_old, &LoggingProc);
  WNDPROC sub = [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 7) ++s_seen;
    return s_old(hw, m, w, l);
  };
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub));
  // The send reaches sub first, which counts it, then LoggingProc doubles 21 to 42, so the reply
  // proves the message was forwarded.
  EXPECT_EQ(SendMessageW(h, WM_USER + 7, 21, 0), 42);
  EXPECT_EQ(s_seen, 1);

  log.clear();
  EXPECT_TRUE(DestroyWindow(h));
  g_log = nullptr;
  EXPECT_FALSE(IsWindow(h));
  ASSERT_GE(log.size(), 2u);
  // WM_DESTROY comes just before WM_NCDESTROY, which is the last message the window receives.
  EXPECT_EQ(log[log.size() - 2], WM_DESTROY);
  EXPECT_EQ(log.back(), WM_NCDESTROY);
  // Posting to a destroyed handle fails instead of queueing anything.
  EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(MessageCore, DestroyOrderParentsFirstThenChildrenNcDestroyLast) {
  // Static so the capture-free procedure can append to it; cleared because a static keeps its
  // contents across repeated runs of the test.
  static std::vector<std::pair<HWND, UINT>> order;
  order.clear();
  WNDPROC proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DESTROY || m == WM_NCDESTROY) order.emplace_back(h, m);
    return DefWindowProcW(h, m, w, l);
  };
  RegisterOnce(u"CoreTree", proc);
  HWND parent = CreateWindowExW(0, u"CoreTree", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For a WS_CHILD window the HMENU argument is its control ID, which GetDlgCtrlID reads back as
  // 5.
  HWND child = CreateWindowExW(0, u"CoreTree", u"", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(5),
                               nullptr, nullptr);
  ASSERT_TRUE(parent && child);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetDlgCtrlID(child), 5);
  DestroyWindow(parent);
  // WM_DESTROY goes top-down, parent before child, and WM_NCDESTROY bottom-up, child before
  // parent, so the parent's WM_NCDESTROY is the final entry.
  std::vector<std::pair<HWND, UINT>> want{
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(child));
}

TEST(MessageCore, PostedOrderRefusedFiltersAndQuit) {
  RegisterOnce(u"CoreLog", LoggingProc);
  HWND a = HiddenWindow(u"CoreLog");
  HWND b = HiddenWindow(u"CoreLog");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_EQ(GetParent(a), nullptr);
  // Three posts interleaved over two windows, then a quit request; the queue keeps posting order
  // and hands out the quit only after them.
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 2, 2, 0);
  PostMessageW(a, WM_USER + 3, 3, 0);
  PostQuitMessage(9);
  MSG m;
  // PM_NOREMOVE copies the head without taking it, so the reads below still start at WM_USER + 1.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u) << "no-remove leaves it first";
  // Filtering by window is refused: PeekMessageW returns FALSE and GetMessageW returns -1, and the
  // loop below still receiving all three messages shows neither removed anything.
  EXPECT_FALSE(PeekMessageW(&m, b, 0, 0, PM_REMOVE)) << "no window filter";
  EXPECT_EQ(GetMessageW(&m, b, 0, 0), -1);
  // Likewise any message range other than 0..0 is refused.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE)) << "no message filter";
  EXPECT_EQ(GetMessageW(&m, nullptr, WM_USER, WM_USER + 3), -1);
  for (UINT want : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, want);
  }
  // GetMessageW returns FALSE for WM_QUIT, whose wParam carries the 9 passed to PostQuitMessage.
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0)) << "quit comes after the posted messages";
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // A message for a window destroyed meanwhile is dropped.
  PostMessageW(a, WM_USER, 0, 0);
  // Destroying a drops the message already queued for it, so the queue stays empty.
  DestroyWindow(a);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(b);
}

// A window on a "UI" thread; workers send to it while the UI thread runs its loop.
struct UiThread {
  // Count of WM_USER + 2 messages handled and the thread that handled the latest one; atomic
  // because the worker reads handled while the UI thread writes it.
  static inline std::atomic<int> handled{0};
  static inline std::atomic<DWORD> handlerThread{0};
  // WM_USER + 2 replies wParam + 1 so a sender can match the reply to its request; WM_USER + 1
  // ends the UI loop with wParam as the quit code.
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 2) {
      handled++;
      handlerThread = GetCurrentThreadId();
      return static_cast<LRESULT>(w + 1);
    }
    if (m == WM_USER + 1) {
      PostQuitMessage(static_cast<int>(w));
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
};

// Shared by the test thread and the worker; the atomics are written by the worker while the UI
// loop runs and read after the worker is joined.
struct WorkerArgs {
  HWND target;
  int count;
  std::atomic<int> results{0};
  std::atomic<bool> allSynchronous{true};
};

// For each i it sends i and expects i + 1 back, and checks that handled grew during the call,
// which shows the send waited for the UI thread; the final post of WM_USER + 1 with 1 makes the UI
// loop quit with code 1.
DWORD SendingWorker(LPVOID p) {
  auto* a = static_cast<WorkerArgs*>(p);
  for (int i = 0; i < a->count; ++i) {
    int before = UiThread::handled.load();
    LRESULT r = SendMessageW(a->target, WM_USER + 2, static_cast<WPARAM>(i), 0);
    // The send returns only after the UI thread handled it.
    if (r != i + 1 || UiThread::handled.load() <= before) a->allSynchronous = false;
    a->results++;
  }
  PostMessageW(a->target, WM_USER + 1, 1, 0);
  return 0;
}

TEST(MessageCore, SendFromWorkerBlocksUntilHandledAndNeverDeadlocksWithPosts) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = UiThread::Proc;
  wc.lpszClassName = u"CoreUi";
  RegisterClassExW(&wc);
  HWND ui = HiddenWindow(u"CoreUi");
  ASSERT_TRUE(ui);
  UiThread::handled = 0;
  // count is 500, matched against results at the end.
  WorkerArgs args{ui, 500};
  DWORD workerId = 0;
  HANDLE t = CreateThread(nullptr, 0, SendingWorker, &args, 0, &workerId);
  ASSERT_TRUE(t);
  // The UI thread keeps posting to itself while the worker sends: neither may wait on the other.
  MSG m;
  int posts = 0;
  int code = -1;
  for (;;) {
    // Up to 2000 self-posts of WM_NULL, one per pass, keep posted messages competing with the
    // worker's sends for the UI thread's attention.
    if (posts < 2000) PostMessageW(ui, WM_NULL, 0, 0), ++posts;
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    // GetMessageW returns 0 only for WM_QUIT, posted by the procedure when the worker's WM_USER +
    // 1 is dispatched; sent messages are not returned here, yet the test expects them handled on
    // this thread.
    if (!r) {
      code = static_cast<int>(m.wParam);
      break;
    }
    DispatchMessageW(&m);
  }
  // The 10-second bound turns a hang into a failure.
  EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(args.results.load(), 500);
  EXPECT_TRUE(args.allSynchronous.load());
  EXPECT_EQ(UiThread::handlerThread.load(), GetCurrentThreadId()) << "handled on the window's own thread";
  DestroyWindow(ui);
}

// Two threads that send to each other's windows at the same time both get through: a thread
// waiting in SendMessageW handles what is sent to it.
struct PingPong {
  // Per-thread state indexed 0 or 1: mine is the thread's window, other is written by the peer,
  // ready tells the peer that window exists, served counts WM_USER + 5 handled by this side's
  // window, answered counts replies of 7.
  HWND mine = nullptr;
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> ready{false};
  std::atomic<int> served{0};
  std::atomic<int> answered{0};
};
// Global so the capture-free PingProc and both threads share it.
PingPong g_pp[2];

// wParam carries the receiving side's index, so each handled message counts toward that side's
// served.
LRESULT PingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 5) {
    g_pp[w].served++;
    return 7;
  }
  return DefWindowProcW(h, m, w, l);
}

DWORD PingThread(LPVOID p) {
  // The index 0 or 1 travels in the pointer value itself.
  int me = static_cast<int>(reinterpret_cast<intptr_t>(p));
  g_pp[me].mine = HiddenWindow(u"CorePing");
  // The handle is published to the peer before ready is set, so a peer that sees ready reads a
  // non-null other.
  g_pp[1 - me].other = g_pp[me].mine;
  g_pp[me].ready = true;
  while (!g_pp[1 - me].ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HWND other = g_pp[me].other.load();
  int ok = 0;
  // 200 sends to the peer's window while the peer sends 200 back; each can only finish if the peer
  // handles it while itself waiting in SendMessageW.
  for (int i = 0; i < 200; ++i) ok += SendMessageW(other, WM_USER + 5, static_cast<WPARAM>(1 - me), 0) == 7;
  // Keep serving until the other side is done too.
  while (g_pp[me].served < 200) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Reached only once served hits 200, so every send from the peer found this window alive.
  DestroyWindow(g_pp[me].mine);
  g_pp[me].answered = ok;
  return 0;
}

TEST(MessageCore, MutualSendsDoNotDeadlock) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = PingProc;
  wc.lpszClassName = u"CorePing";
  RegisterClassExW(&wc);
  HANDLE a = CreateThread(nullptr, 0, PingThread, reinterpret_cast<LPVOID>(0), 0, nullptr);
  HANDLE b = CreateThread(nullptr, 0, PingThread, reinterpret_cast<LPVOID>(1), 0, nullptr);
  // 20-second bounds so a deadlock fails the test rather than hanging it.
  ASSERT_EQ(WaitForSingleObject(a, 20000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(b, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(g_pp[0].answered.load(), 200);
  EXPECT_EQ(g_pp[1].answered.load(), 200);
  CloseHandle(a);
  CloseHandle(b);
}

// The window belongs to this thread, which returns without destroying it.
DWORD MakeWindowAndLeave(LPVOID p) {
  *static_cast<HWND*>(p) = HiddenWindow(u"CoreLog");
  return 0;
}

TEST(MessageCore, WindowsOfAnEndedThreadAreGoneAndSendsToThemReturn) {
  RegisterOnce(u"CoreLog", LoggingProc);
  HWND h = nullptr;
  HANDLE t = CreateThread(nullptr, 0, MakeWindowAndLeave, &h, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  CloseHandle(t);
  ASSERT_TRUE(h);
  // The thread's end may lag its exit code by a moment; the window must go without a send hanging.
  for (int i = 0; i < 500 && IsWindow(h); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The polling above allows 500 waits of 2 ms, about a second, for the ended thread's window to
  // go.
  EXPECT_FALSE(IsWindow(h));
  // A send to the dead handle returns 0 at once instead of waiting for a thread that no longer
  // exists.
  EXPECT_EQ(SendMessageW(h, WM_USER + 7, 1, 0), 0);
}

TEST(MessageCore, ASendPendingOnADestroyedWindowReturnsZero) {
  static std::atomic<int> handled{0};
  WNDCLASSEXW wc;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Would count and answer 5 if the send ever reached the procedure; the test expects it never
    // does.
    if (m == WM_USER + 9) return ++handled, 5;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"CorePending";
  RegisterClassExW(&wc);
  HWND h = HiddenWindow(u"CorePending");
  // Stays -1 until the worker stores the send's result, so a 0 at the end comes from the send
  // itself.
  static std::atomic<LRESULT> result{-1};
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD {
        result = SendMessageW(static_cast<HWND>(p), WM_USER + 9, 0, 0);
        return 0;
      },
      h, 0, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the send is queued meanwhile; this thread does not look at its queue
  // Destroying the window while the send is still queued must release the waiting sender with 0
  // without running the procedure.
  DestroyWindow(h);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0) << "the sender must not wait for ever";
  CloseHandle(t);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(handled.load(), 0);
}

TEST(MessageCore, DestroyFromAnotherThreadIsRefused) {
  RegisterOnce(u"CoreLog", LoggingProc);
  HWND h = HiddenWindow(u"CoreLog");
  static std::atomic<BOOL> result{TRUE};
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD {
        // Called from a thread that does not own the window, so it must fail and leave the window
        // alive; the owner destroys it at the end.
        result = DestroyWindow(static_cast<HWND>(p));
        return 0;
      },
      h, 0, nullptr);
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  EXPECT_FALSE(result.load());
  EXPECT_TRUE(IsWindow(h));
  DestroyWindow(h);
}

}  // namespace
