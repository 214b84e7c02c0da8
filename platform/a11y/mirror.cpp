/*
 * Keeps an accessible tree in step with the program's windows. SyncTree matches the root's
 * children to the visible top-level windows that are not tooltips, then refreshes each frame,
 * matches its direct child windows and refreshes each control. Nodes are tied to windows by handle
 * through NodeWindow. A node whose window left the list or was destroyed is marked defunct before
 * it is dropped or left in place. Only one level of controls below each frame is mirrored.
 */
#include "platform/a11y/node.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codec/utf.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/shell.h"

namespace bp::a11y {
namespace {

// The window was destroyed: a screen reader still holding its object learns it is defunct.
void MarkGone(AtkObject* node) {
  NodeState s = NodeStateOf(node);
  s.states = (s.states & ~(StateBit(ATK_STATE_VISIBLE) | StateBit(ATK_STATE_SHOWING))) | StateBit(ATK_STATE_DEFUNCT);
  UpdateNode(node, s, nullptr);
}

// The text a control shows: it answers WM_GETTEXT on its own thread.
std::u16string ControlText(HWND hwnd) {
  const auto length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // Zero or less means no text, and a length above 0x10000 units is refused; either way the name
  // is empty.
  if (length <= 0 || length > 0x10000) return {};
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  // The buffer holds the length plus a NUL. The reply is clamped to 0..length, so an answer of 7
  // on a length of 10 keeps 7 units and a bogus one cannot grow the string.
  const auto got = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
  return text;
}

bool IsToolTip(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return std::u16string(name) == TOOLTIPS_CLASSW;
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> out;
  // Direct children only, in sibling order, at most 256.
  for (HWND h = GetWindow(parent, GW_CHILD); h != nullptr && out.size() < 256; h = GetWindow(h, GW_HWNDNEXT))
    out.push_back(h);
  return out;
}

// Drops the children whose windows left `windows` and appends those that joined, in order.
void SyncChildren(AtkObject* node, const std::vector<HWND>& windows) {
  std::vector<AtkObject*> gone;
  for (AtkObject* child : NodeChildren(node))
    if (std::find(windows.begin(), windows.end(), NodeWindow(child)) == windows.end()) gone.push_back(child);
  // Removal comes after the scan, so RemoveChild never runs while NodeChildren is being walked.
  for (AtkObject* child : gone) {
    MarkGone(child);
    RemoveChild(node, child);
  }
  for (HWND h : windows) {
    // Read again on each pass because AppendChild adds to it. Existing nodes keep their order, and
    // new windows go at the end.
    const auto& kids = NodeChildren(node);
    if (std::any_of(kids.begin(), kids.end(), [h](AtkObject* c) { return NodeWindow(c) == h; })) continue;
    AtkObject* child = NewWindowNode(h, node);
    AppendChild(node, child);
    g_object_unref(child);
  }
}

void Refresh(AtkObject* node, bool topLevel) {
  HWND h = NodeWindow(node);
  if (!IsWindow(h)) {
    MarkGone(node);
    return;
  }
  NodeState s = NodeStateOf(node);
  const bool visible = IsWindowVisible(h);
  // The states are rebuilt from nothing each pass. SHOWING needs visibility and an ancestor that
  // is not minimized; only a top-level foreground window is ACTIVE.
  s.states = (visible ? StateBit(ATK_STATE_VISIBLE) : 0) |
             (IsWindowEnabled(h) ? StateBit(ATK_STATE_ENABLED) | StateBit(ATK_STATE_SENSITIVE) : 0) |
             (visible && !IsIconic(GetAncestor(h, GA_ROOT)) ? StateBit(ATK_STATE_SHOWING) : 0) |
             (topLevel && GetForegroundWindow() == h ? StateBit(ATK_STATE_ACTIVE) : 0);
  if (atk_object_get_role(node) == ATK_ROLE_PROGRESS_BAR) {
    PBRANGE range{};
    SendMessageW(h, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    s.minimum = range.iLow;
    s.maximum = range.iHigh;
    s.value = static_cast<double>(SendMessageW(h, PBM_GETPOS, 0, 0));
  }
  // A frame is named by its title, a control by its WM_GETTEXT text; a lone surrogate becomes
  // U+FFFD.
  const std::string name =
      bp::codec::ToUtf8(topLevel ? bp::user::NativeTitle(h) : ControlText(h), bp::codec::LoneSurrogate::kReplace);
  UpdateNode(node, s, name.c_str());
}

}  // namespace

void SyncTree(AtkObject* root) {
  std::vector<HWND> tops;
  // A hidden top-level window drops out here, so its node is marked defunct and removed.
  for (HWND h : bp::user::TopLevelWindows())
    if (IsWindowVisible(h) && !IsToolTip(h)) tops.push_back(h);
  SyncChildren(root, tops);
  const std::vector<AtkObject*> frames = NodeChildren(root);
  for (AtkObject* frame : frames) {
    Refresh(frame, true);
    SyncChildren(frame, ChildWindows(NodeWindow(frame)));
    const std::vector<AtkObject*> controls = NodeChildren(frame);
    for (AtkObject* control : controls) Refresh(control, false);
  }
}

}  // namespace bp::a11y
