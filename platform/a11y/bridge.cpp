#include "platform/a11y/bridge.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/a11y/bus.h"
#include "platform/a11y/mirror.h"
#include "platform/a11y/node.h"  // before GLib's headers, as it says
#include "platform/a11y/toolkit.h"

#include <atk-bridge.h>
#include <glib.h>

namespace bp::a11y {

// How often the tree is compared with the windows, and how long the end waits for the thread.
constexpr guint kSyncIntervalMs = 100;
constexpr auto kStopWait = std::chrono::milliseconds(500);

struct AccessibilityBridge::Shared {
  std::mutex lock;
  std::condition_variable ended;
  bool stop = false;
  bool done = false;
  GMainLoop* loop = nullptr;
};

namespace {

using Shared = AccessibilityBridge::Shared;

struct Sync {
  Shared* shared;
  AtkObject* root;
};

gboolean OnSyncTimer(gpointer data) {
  auto* sync = static_cast<Sync*>(data);
  {
    std::lock_guard<std::mutex> g(sync->shared->lock);
    if (sync->shared->stop) {
      g_main_loop_quit(sync->shared->loop);
      return G_SOURCE_REMOVE;
    }
  }
  SyncTree(sync->root);
  return G_SOURCE_CONTINUE;
}

bool Stopping(Shared* shared) {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->stop;
}

// The bridge's thread: the accessible objects and GLib's default main context live here alone.
// They stay until the process ends.
void Run(Shared* shared) {
  // A start that ends at once (another instance, a missing report) never joins the bus.
  if (!AccessibilityBusRunning() || Stopping(shared)) return;
  g_set_prgname(g_get_prgname() ? g_get_prgname() : "bugpost");
  AtkObject* root = NewRoot(g_get_prgname());
  InstallToolkit(root);
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool stopped = false;
  {
    std::lock_guard<std::mutex> g(shared->lock);
    stopped = shared->stop;
    if (!stopped) shared->loop = loop;
  }
  Sync sync{shared, root};
  if (!stopped) {
    SyncTree(root);
    const guint timer = g_timeout_add(kSyncIntervalMs, OnSyncTimer, &sync);
    g_main_loop_run(loop);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  }
  {
    std::lock_guard<std::mutex> g(shared->lock);
    shared->loop = nullptr;
  }
  atk_bridge_adaptor_cleanup();
  g_main_loop_unref(loop);
}

}  // namespace

AccessibilityBridge::AccessibilityBridge() {
  // Nothing to join without a session bus: no thread at all then.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == 0) return;
  m_shared = std::make_shared<Shared>();
  std::thread([shared = m_shared] {
    Run(shared.get());
    std::lock_guard<std::mutex> g(shared->lock);
    shared->done = true;
    shared->ended.notify_all();
  }).detach();
}

AccessibilityBridge::~AccessibilityBridge() {
  if (!m_shared) return;
  std::unique_lock<std::mutex> g(m_shared->lock);
  m_shared->stop = true;
  if (m_shared->loop) g_main_loop_quit(m_shared->loop);
  // A bus that stopped answering may hold the thread in a call; the process ends anyway.
  m_shared->ended.wait_for(g, kStopWait, [this] { return m_shared->done; });
}

}  // namespace bp::a11y
