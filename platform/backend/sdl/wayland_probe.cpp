/*
 * Asks the Wayland compositor chosen by the environment, over a short-lived connection of its own,
 * whether it offers what a window needs. The registry listener records every global's interface
 * name in a Globals and binds each wl_output of version 2 or later, whose scale events raise
 * Globals::scale. BoundedRoundtrip waits for a sync callback until a deadline. ProbeWayland runs
 * one roundtrip to collect the globals and a second to collect scales, then frees every proxy
 * before it disconnects.
 */
#include "platform/backend/sdl/sdl_backend.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <vector>

namespace bp::sdl {
namespace {

// Shared by every listener through its data pointer, so it must outlive all dispatching on the
// display.
struct Globals {
  std::set<std::string> names;
  std::vector<wl_output*> outputs;
  int scale = 0;  // the largest output scale heard of
  // Set by Done when the sync callback fires, and cleared before each further roundtrip.
  bool synced = false;
};

// Keeps the maximum, so outputs reporting 1 and 2 leave 2.
void Scale(void* data, wl_output*, int32_t factor) {
  auto* g = static_cast<Globals*>(data);
  g->scale = std::max(g->scale, static_cast<int>(factor));
}
void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void Mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
const wl_output_listener kOutput{&Geometry, &Mode, &OutputDone, &Scale, nullptr, nullptr};

// Outputs are bound at version 2, the first that tells the scale.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* g = static_cast<Globals*>(data);
  // Every interface name is kept, and a repeated name collapses in the set.
  g->names.insert(interface);
  // Outputs older than version 2 are not bound and add nothing to the scale.
  if (std::strcmp(interface, "wl_output") == 0 && version >= 2)
    if (auto* o = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2))) {
      wl_output_add_listener(o, &kOutput, g);
      g->outputs.push_back(o);
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{&Global, &GlobalRemove};

// The callback fires only after the compositor has handled every request sent before the sync, so
// all globals announced before it have been dispatched by then.
void Done(void* data, wl_callback*, uint32_t) { static_cast<Globals*>(data)->synced = true; }
const wl_callback_listener kSync{&Done};

// A roundtrip that gives up at the deadline instead of waiting for a silent compositor.
bool BoundedRoundtrip(wl_display* display, Globals* globals, int timeoutMs) {
  wl_callback* sync = wl_display_sync(display);
  if (!sync) return false;
  wl_callback_add_listener(sync, &kSync, globals);
  // The deadline is fixed once per call, so repeated polls share one budget of timeoutMs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ok = true;
  while (!globals->synced) {
    // prepare_read fails while events are still queued, so those are dispatched before this thread
    // may read the fd.
    while (wl_display_prepare_read(display) != 0)
      if (wl_display_dispatch_pending(display) < 0) break;
    // Sends the sync request before waiting for its answer.
    wl_display_flush(display);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    // A deadline already past, a poll timeout or a poll error all give up, and cancel the read
    // that prepare_read began.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      wl_display_cancel_read(display);
      ok = false;
      break;
    }
    // Dispatching here runs Global, Scale and Done for whatever was read.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      ok = false;
      break;
    }
  }
  wl_callback_destroy(sync);
  return ok && globals->synced;
}

}  // namespace

std::string ProbeWayland(int timeoutMs, int* outputScale) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return "cannot connect to the Wayland compositor";
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  std::string missing;
  if (!registry) {
    missing = "the Wayland compositor gave no registry";
  } else {
    wl_registry_add_listener(registry, &kRegistry, &globals);
    if (!BoundedRoundtrip(display, &globals, timeoutMs)) {
      missing = "the Wayland compositor does not answer";
    } else {
      for (const char* need : {"wl_compositor", "wl_shm", "xdg_wm_base", "wl_seat"})
        if (!globals.names.count(need)) {
          missing = std::string("the Wayland compositor offers no ") + need;
          break;
        }
      // The outputs bound above tell their scale in answer to a second roundtrip.
      globals.synced = false;
      // The scale is written only when no interface is missing, at least one output was bound and
      // the second roundtrip ends in time; otherwise `*outputScale` keeps its value.
      if (missing.empty() && !globals.outputs.empty() && BoundedRoundtrip(display, &globals, timeoutMs))
        *outputScale = globals.scale;
    }
    // The proxies are destroyed before the display they belong to is disconnected.
    for (wl_output* o : globals.outputs) wl_output_destroy(o);
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return missing;
}

}  // namespace bp::sdl
