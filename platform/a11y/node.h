// The accessible tree: one object per mirrored window, and the application at the root, with
// the calls the bridge's thread makes on it. They live on that thread only; the window state
// they show is what the last SyncTree read.
#pragma once
#include <cstdint>
#include <vector>

// The window layer first: GLib defines TRUE and FALSE as macros, which its constants would meet.
#include "platform/win32/user/user.h"

#include <atk/atk.h>

namespace bp::a11y {

constexpr std::uint64_t StateBit(AtkStateType state) { return std::uint64_t{1} << state; }

struct NodeState {
  // What the window is (visible, enabled, showing, active, defunct once destroyed), a bit per state.
  std::uint64_t states = StateBit(ATK_STATE_ENABLED) | StateBit(ATK_STATE_SENSITIVE);
  double value = 0;  // progress bars
  double minimum = 0, maximum = 100;
};

// The application root (no window).
AtkObject* NewRoot(const char* name);
// A window's object under `parent`, with the role and interfaces its class calls for.
AtkObject* NewWindowNode(HWND hwnd, AtkObject* parent);

HWND NodeWindow(AtkObject* node);
const NodeState& NodeStateOf(AtkObject* node);
// Takes `state`, telling the bus about every change; `name` likewise (UTF-8).
void UpdateNode(AtkObject* node, const NodeState& state, const char* name);
// The node's children, in order; the caller must not keep the pointers beyond the next change.
const std::vector<AtkObject*>& NodeChildren(AtkObject* node);
// Adds or drops a child, telling the bus. The node holds a reference to each child.
void AppendChild(AtkObject* node, AtkObject* child);
void RemoveChild(AtkObject* node, AtkObject* child);

// Brings the tree under `root` up to date with the program's windows: top-level windows
// (tooltips aside) and their child controls, with names, states and values, telling the bus what
// changed. Reads the windows through the window layer's calls and messages (a control's text
// with WM_GETTEXT, a progress bar's with PBM_GETPOS), so a window thread busy elsewhere delays
// it but never sees it.
void SyncTree(AtkObject* root);

// What the AT-SPI bridge asks of a toolkit: the root object, the toolkit's name, and event
// listeners on the accessible objects' signals. Call before the bridge starts.
void InstallToolkit(AtkObject* root);

}  // namespace bp::a11y
