// Posting, sending and retrieving messages.
#include <algorithm>
#include <climits>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/state.h"

namespace bp::user {

std::condition_variable& IdleSignal() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

namespace {

// Calls the window's procedure on this thread; 0 for a window that no longer exists.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Handles one message sent from another thread. Lock held on entry and exit.
void ServeOne(Guard& g, ThreadQueue* q) {
  auto s = q->sent.front();
  q->sent.pop_front();
  g.unlock();
  LRESULT r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
  g.lock();
  s->result = r;
  s->done = true;
  if (s->sender) s->sender->wake.notify_all();
}

// Lets the backend read its native events on this thread. Lock held; unlocked meanwhile.
void Pump(Guard& g, ThreadQueue* q, Backend* backend, std::uint64_t now) {
  q->lastPump = now;
  g.unlock();
  backend->Pump();
  g.lock();
}

// Waits until the queue has work or `deadline` (backend clock) passes. Lock held.
void WaitForWork(Guard& g, ThreadQueue* q, std::uint64_t deadline) {
  auto backend = ExistingBackend();
  q->idle = true;
  IdleSignal().notify_all();
  bool real = !backend || backend->RealTime();
  while (q->idle) {
    // A virtual clock, or no screen and no deadline: only new work (or a clock step, which wakes
    // us) can change anything.
    if (!real || (!backend && deadline == UINT64_MAX)) {
      q->wake.wait(g);
      break;
    }
    std::uint64_t now = Now();
    if (deadline != UINT64_MAX && now >= deadline) break;
    // A backend reads its native events on this thread: poll it at a short interval.
    std::uint64_t slice = backend ? 10 : UINT64_MAX;
    if (deadline != UINT64_MAX) slice = std::min<std::uint64_t>(slice, deadline - now);
    q->wake.wait_for(g, std::chrono::milliseconds(slice));
    if (!q->idle) break;
    if (backend) Pump(g, q, backend.get(), now);
    if (!q->sent.empty() || !q->posted.empty()) break;
  }
  q->idle = false;
}

}  // namespace

// The message retrieval of GetMessageW and PeekMessageW. The program reads its whole queue, so
// there is no window or message filter: the next message is always the one at the front.
bool Retrieve(MSG* out, UINT flags, bool wait) {
  auto qp = CurrentQueue();
  ThreadQueue* q = qp.get();
  bool remove = (flags & PM_REMOVE) != 0;
  auto backend = ExistingBackend();
  bool pumps = backend && backend->RealTime();
  Guard g(Lock());
  for (;;) {
    // A thread kept busy (a worker sending progress without pause) still reads the screen's
    // events often enough to answer the user, a click on close among them.
    if (pumps)
      if (std::uint64_t now = Now(); now - q->lastPump >= 10) Pump(g, q, backend.get(), now);
    if (!q->sent.empty()) {
      ServeOne(g, q);
      continue;
    }
    // Posted messages and raw input, in the order they came.
    if (!q->posted.empty()) {
      const QueueItem& front = q->posted.front();
      if (front.isInput) {
        CookFrontInput(g, q);
      } else if (!Find(front.msg.hwnd)) {
        q->posted.pop_front();  // its window is gone
      } else {
        *out = front.msg;
        if (remove) q->posted.pop_front();
        return true;
      }
      continue;
    }
    if (q->quit) {
      *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode));
      if (remove) q->quit = false;
      return true;
    }
    if (TakePaintMessage(q, out)) return true;
    PresentPending(g, q);
    if (!q->sent.empty() || !q->posted.empty()) continue;
    CheckHover(q);
    if (!q->posted.empty()) continue;
    if (TakeTimerMessage(q, remove, out)) return true;
    if (!q->sent.empty() || !q->posted.empty()) continue;
    if (!wait) return false;
    WaitForWork(g, q, NextDeadline(q));
  }
}

}  // namespace bp::user

using namespace bp::user;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->queue->alive) return FALSE;
  Enqueue(w->queue.get(), MakeMsg(hwnd, msg, wParam, lParam));
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto self = CurrentQueue();
  std::shared_ptr<ThreadQueue> target;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target = w->queue;
  }
  if (target == self) return CallProc(hwnd, msg, wParam, lParam);
  auto s = std::make_shared<SentMessage>(
      SentMessage{.hwnd = hwnd, .msg = msg, .wParam = wParam, .lParam = lParam, .sender = self});
  Guard g(Lock());
  if (!target->alive) return 0;
  target->sent.push_back(s);
  Wake(target.get());
  // While waiting, serve what others send to this thread, so two threads sending to each other
  // (or a worker sending while this thread posts) never block each other.
  while (!s->done) {
    if (!self->sent.empty()) {
      ServeOne(g, self.get());
      continue;
    }
    self->wake.wait(g);
  }
  return s->result;
}

// A filter (a window or a message range) is refused rather than ignored.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg || hwnd || filterMin || filterMax) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Retrieve(msg, PM_REMOVE, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg || hwnd || filterMin || filterMax) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Retrieve(msg, removeFlags, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  Guard g(Lock());
  if (!q->sent.empty() || !q->posted.empty() || q->quit) return TRUE;
  WaitForWork(g, q.get(), NextDeadline(q.get()));
  return TRUE;
}

// Nothing here reads typed characters (the dialogs act on key-down messages), so no WM_CHAR is
// made from the keys.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  Guard g(Lock());
  q->quit = true;
  q->quitCode = exitCode;
  Wake(q.get());
}
