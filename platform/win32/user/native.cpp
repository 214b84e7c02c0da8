// What backends report about their native windows, window regions, and the idle/wake machinery
// the headless backend drives.
#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/user/state.h"

namespace bp::user {

// Set only around the window calls NativeChanged makes, so FromBackend reports them as the native
// window's own change. It is per thread, so other threads' calls are still echoed.
thread_local bool t_fromBackend = false;

// Wakes every queue, so a thread waiting on a virtual clock rechecks its timers after the clock
// steps.
void WakeAllThreads() {
  Guard g(Lock());
  for (auto& [id, q] : Queues()) Wake(q.get());
}

// Returns true once the caller's windows have nothing queued, dirty or waiting to present, and
// every other live queue is idle with nothing queued. Returns false if timeoutMs passes first.
bool WaitAllIdle(int timeoutMs) {
  auto self = CurrentQueue();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool ownsWindows;
    {
      Guard g(Lock());
      ownsWindows = std::any_of(Windows().begin(), Windows().end(), [&](const auto& hw) { return hw.second->queue == self; });
    }
    // Nobody else reads this thread's queue, so its own windows are served here; otherwise they
    // could never settle while it waits.
    if (ownsWindows) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(m.wParam));  // left for the caller's own loop
          break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    Guard g(Lock());
    const bool busy = std::any_of(Windows().begin(), Windows().end(), [&](const auto& hw) {
      const Window& w = *hw.second;
      const ThreadQueue& q = *w.queue;
      const bool queued = !q.sent.empty() || !q.posted.empty();
      return &q == self.get() ? queued || w.dirty || w.needsPresent : q.alive && (!q.idle || queued);
    });
    if (!busy) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Polls every 2 ms while this thread has its own windows to serve, else every 20 ms. A queue
    // going idle signals IdleSignal and ends the wait early.
    IdleSignal().wait_for(g, std::chrono::milliseconds(ownsWindows ? 2 : 20));
  }
}

void NativeChanged(HWND top, NativeEvent event, POINT at) {
  switch (event) {
    case NativeEvent::kExposed: {
      Guard g(Lock());
      if (Window* w = Find(top)) {
        w->needsPresent = true;
        Wake(w->queue.get());
      }
      return;
    }
    // Posted, not handled here, so the close runs on the window's own thread through its
    // WM_SYSCOMMAND handling.
    case NativeEvent::kCloseRequested: PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0); return;
    default: break;
  }
  // The window layer's own calls, not echoed back to the native window.
  t_fromBackend = true;
  // `at` is the new position for a move and the new size for a resize. SWP_NOSIZE or SWP_NOMOVE
  // makes SetWindowPos ignore the other pair.
  if (event == NativeEvent::kMoved || event == NativeEvent::kResized)
    SetWindowPos(top, nullptr, at.x, at.y, at.x, at.y,
                 (event == NativeEvent::kMoved ? SWP_NOSIZE : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
  else
    ShowWindow(top, event == NativeEvent::kMinimized ? SW_MINIMIZE : SW_RESTORE);
  t_fromBackend = false;
}

// Gives the window's shape as horizontal runs of covered pixels scaled by k. The result is empty
// when there is no region, the copy fails, or the region is one rectangle covering the whole
// window.
std::optional<std::vector<RECT>> RegionRuns(HWND top, int k) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  int w = 0, h = 0;
  bool shaped = false;
  {
    Guard g(Lock());
    if (Window* win = Find(top); win && win->region) {
      shaped = CombineRgn(region, win->region, nullptr, RGN_COPY) != ERROR;
      w = win->rect.right - win->rect.left;
      h = win->rect.bottom - win->rect.top;
    }
  }
  RECT box{};
  // A 100x50 window whose region is the single rectangle (0,0,100,50) counts as whole, so no runs
  // are made.
  const bool whole = GetRgnBox(region, &box) == SIMPLEREGION && box.left <= 0 && box.top <= 0 && box.right >= w &&
                     box.bottom >= h;
  std::optional<std::vector<RECT>> runs;
  if (shaped && !whole) runs.emplace();
  for (int y = 0; runs && y < h; ++y)
    for (int x = 0; x < w;) {
      if (!PtInRegion(region, x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && PtInRegion(region, x, y)) ++x;
      // With k = 2, pixels 3 to 6 covered on row 4 give the run (6, 8, 14, 10).
      runs->push_back(RECT{start * k, y * k, x * k, (y + 1) * k});
    }
  DeleteObject(region);
  return runs;
}

bool FromBackend() { return t_fromBackend; }

}  // namespace bp::user

using namespace bp::user;

// Takes ownership of `region` and deletes the previous one unless it is the same handle. The
// native window is told only for a top-level window, after the lock is released.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  HRGN old = nullptr;
  bool top = false;
  {
    Guard g(Lock());
    Window* w = Find(hwnd);
    if (!w) return 0;
    old = w->region;
    w->region = region;  // the window owns it from now on
    top = w->IsTopLevel();
    if (redraw) InvalidateTree(w, nullptr, true);
  }
  if (old && old != region) DeleteObject(old);
  if (top) GetBackend()->WindowChanged(hwnd, Backend::Change::kRegion);
  return 1;
}
