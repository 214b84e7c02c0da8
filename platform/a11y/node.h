// The accessible objects: one per mirrored window, and the application at the root. They live
// on the bridge's thread only; the window state they show is what the last Refresh read.
#pragma once
#include <vector>

// The window layer first: GLib defines TRUE and FALSE as macros, which its constants would meet.
#include "platform/win32/user/user.h"

#include <atk/atk.h>

namespace bp::a11y {

struct NodeState {
  bool visible = false;
  bool showing = false;
  bool enabled = true;
  bool gone = false;     // the window was destroyed
  bool active = false;   // top-level windows: the one taking the keyboard
  double value = 0;      // progress bars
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

}  // namespace bp::a11y
