#include "platform/a11y/bus.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

namespace bp::a11y {

bool AccessibilityBusRunning() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Without an address the bus library would launch a session bus of its own, which outlives us.
  if (address == nullptr || *address == 0 || std::strncmp(address, "autolaunch:", 11) == 0) return false;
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

}  // namespace bp::a11y
