#include "platform/a11y/bridge.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "platform/a11y/node.h"  // before GLib's headers, as it says

#include <atk-bridge.h>
#include <dbus/dbus.h>
#include <glib.h>

namespace bp::a11y {

// How often the tree is compared with the windows, and how long the end waits for the thread.
constexpr guint kSyncIntervalMs = 100;
constexpr auto kStopWait = std::chrono::milliseconds(500);

struct AccessibilityBridge::Shared {
  std::atomic<bool> stop{false};
  std::promise<void> done;
  std::future<void> finished = done.get_future();
};

namespace {

using Shared = AccessibilityBridge::Shared;

// Whether the desktop's accessibility bus is there to join, asked without starting anything:
// no bus service is activated. One round trip to the session bus.
bool AccessibilityBusRunning(const char* address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address, &error);
  bool running = false;
  if (bus != nullptr) {
    // A name that merely could be activated has no owner: at-spi must already run.
    if (dbus_bus_register(bus, &error)) running = dbus_bus_name_has_owner(bus, "org.a11y.Bus", &error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  dbus_error_free(&error);
  return running;
}

gboolean OnSyncTimer(gpointer root) {
  SyncTree(static_cast<AtkObject*>(root));
  return G_SOURCE_CONTINUE;
}

// The bridge's thread: the accessible objects and GLib's default main context live here alone.
// They stay until the process ends.
void Run(const Shared& shared, const char* address) {
  // A start that ends at once (another instance, a missing report) never joins the bus.
  if (!AccessibilityBusRunning(address) || shared.stop) return;
  g_set_prgname(g_get_prgname() ? g_get_prgname() : "bugpost");
  AtkObject* root = NewRoot(g_get_prgname());
  InstallToolkit(root);
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  SyncTree(root);
  const guint timer = g_timeout_add(kSyncIntervalMs, OnSyncTimer, root);
  // The end wakes the context; a wake-up that comes before the wait makes the wait return at once.
  while (!shared.stop) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(timer);
  atk_bridge_adaptor_cleanup();
}

}  // namespace

AccessibilityBridge::AccessibilityBridge() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  // Nothing to join without a session bus: no thread at all then. Without an address the bus
  // library would launch a session bus of its own, which outlives us.
  if (address == nullptr || *address == 0 || std::strncmp(address, "autolaunch:", 11) == 0) return;
  m_shared = std::make_shared<Shared>();
  std::thread([shared = m_shared, address = std::string(address)] {
    Run(*shared, address.c_str());
    shared->done.set_value();
  }).detach();
}

AccessibilityBridge::~AccessibilityBridge() {
  if (!m_shared) return;
  m_shared->stop = true;
  g_main_context_wakeup(nullptr);
  // A bus that stopped answering may hold the thread in a call; the process ends anyway.
  m_shared->finished.wait_for(kStopWait);
}

}  // namespace bp::a11y
