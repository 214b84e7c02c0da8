/*
 * Builds the ATK objects that mirror windows, as a GObject type derived from AtkObject with
 * subtypes that add the action, window or value interface a role needs. Each instance holds its
 * window handle, a heap NodeState and a heap vector of children it holds references to.
 * NewWindowNode picks type and role from the window's class. UpdateNode replaces the state and
 * emits a notification for each difference, while AppendChild and RemoveChild edit the vector and
 * emit children-changed. Types() registers the types on first use, and the casts and constructors
 * call it.
 */
#include "platform/a11y/node.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/user/commctrl.h"

namespace bp::a11y {
namespace {

// Instance layout shared by every subtype; the AtkObject must come first so GObject casts between
// the two work, and state and children are allocated in NodeInit and freed in NodeFinalize.
struct BpNode {
  AtkObject parent;
  HWND hwnd;
  NodeState* state;
  std::vector<AtkObject*>* children;
};

// The base type every window's object has, and one type per kind with the interface its role needs.
struct NodeTypes {
  // window is the only type registered with class and instance init; the other three derive from
  // it and add one interface each.
  GType window, button, frame, progress;
};
const NodeTypes& Types();

// Casts to the instance struct; objects of every subtype pass because they derive from the window
// type.
BpNode* AsNode(AtkObject* o) { return G_TYPE_CHECK_INSTANCE_CAST(o, Types().window, BpNode); }
// Null-tolerant test, used where a parent may be absent or an object of another kind.
bool IsNode(AtkObject* o) { return o != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(o, Types().window); }

// Set once in NodeClassInit; finalize and ref_state_set chain to it.
gpointer g_nodeParentClass = nullptr;

// GObject runs an ancestor's instance_init for derived instances too, so every subtype gets these
// allocations.
void NodeInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<BpNode*>(instance);
  self->hwnd = nullptr;
  self->state = new NodeState();
  self->children = new std::vector<AtkObject*>();
}

// Drops the reference AppendChild took for each remaining child, then chains up last, since the
// parent finalize ends the instance.
void NodeFinalize(GObject* object) {
  auto* self = reinterpret_cast<BpNode*>(object);
  for (AtkObject* child : *self->children) g_object_unref(child);
  delete self->children;
  delete self->state;
  G_OBJECT_CLASS(g_nodeParentClass)->finalize(object);
}

gint NodeChildCount(AtkObject* o) { return static_cast<gint>(AsNode(o)->children->size()); }

// Returns a new reference the caller must unref; an index outside the vector, such as 3 with three
// children, gives null.
AtkObject* NodeRefChild(AtkObject* o, gint i) {
  auto& kids = *AsNode(o)->children;
  if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(kids[static_cast<std::size_t>(i)]));
}

// Linear search; -1 when there is no parent, the parent is not one of these nodes, or it was set
// as parent without AppendChild.
gint NodeIndexInParent(AtkObject* o) {
  AtkObject* parent = atk_object_get_parent(o);
  if (!IsNode(parent)) return -1;
  auto& kids = *AsNode(parent)->children;
  auto it = std::find(kids.begin(), kids.end(), o);
  return it == kids.end() ? -1 : static_cast<gint>(it - kids.begin());
}

// The states a window's object reports and announces, in the order changes are announced.
constexpr AtkStateType kMirrored[] = {ATK_STATE_DEFUNCT, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE,
                                      ATK_STATE_SHOWING, ATK_STATE_ACTIVE,  ATK_STATE_FOCUSABLE};

// The root has no window, so it reports only the parent class's states. A defunct window reports
// DEFUNCT alone, and a button that is not defunct always adds FOCUSABLE to what SyncTree stored.
AtkStateSet* NodeRefStateSet(AtkObject* o) {
  AtkStateSet* set = ATK_OBJECT_CLASS(g_nodeParentClass)->ref_state_set(o);
  BpNode* self = AsNode(o);
  if (self->hwnd == nullptr) return set;
  std::uint64_t states = self->state->states;
  if (states & StateBit(ATK_STATE_DEFUNCT)) {
    states = StateBit(ATK_STATE_DEFUNCT);  // a destroyed window is nothing else
  } else if (G_TYPE_CHECK_INSTANCE_TYPE(o, Types().button)) {
    states |= StateBit(ATK_STATE_FOCUSABLE);
  }
  for (AtkStateType t : kMirrored)
    if (states & StateBit(t)) atk_state_set_add_state(set, t);
  return set;
}

// Runs for the base type only; subtype classes start as copies of it and keep these overrides.
void NodeClassInit(gpointer klass, gpointer) {
  g_nodeParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = NodeChildCount;
  atk->ref_child = NodeRefChild;
  atk->get_index_in_parent = NodeIndexInParent;
  atk->ref_state_set = NodeRefStateSet;
}

// Where the window is, read live (any thread may ask the window layer).
void ComponentExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  // A null or unreadable window gives an empty rect at 0,0. For ATK_XY_WINDOW the root's corner is
  // subtracted, e.g. window at (110,220) in a root at (100,200) reports (10,20); other coordinate
  // types stay in screen terms.
  RECT r{};
  HWND hwnd = AsNode(ATK_OBJECT(c))->hwnd;
  if (hwnd == nullptr || !GetWindowRect(hwnd, &r)) r = RECT{};
  if (type == ATK_XY_WINDOW) {
    RECT top{};
    if (GetWindowRect(GetAncestor(hwnd, GA_ROOT), &top)) OffsetRect(&r, -top.left, -top.top);
  }
  if (x) *x = r.left;
  if (y) *y = r.top;
  if (w) *w = r.right - r.left;
  if (h) *h = r.bottom - r.top;
}

void ComponentInit(gpointer iface, gpointer) { static_cast<AtkComponentIface*>(iface)->get_extents = ComponentExtents; }

// A press does what a click does, on the window's own thread: the button tells its parent.
gboolean ActionDo(AtkAction* a, gint i) {
  // Only action 0 exists. Posting rather than sending keeps the bridge thread from waiting on the
  // window thread, so TRUE means only that the message was queued.
  BpNode* self = AsNode(ATK_OBJECT(a));
  if (i != 0 || (self->state->states & StateBit(ATK_STATE_DEFUNCT)) || !IsWindowVisible(self->hwnd) ||
      !IsWindowEnabled(self->hwnd))
    return FALSE;
  return PostMessageW(self->hwnd, BM_CLICK, 0, 0) ? TRUE : FALSE;
}

void ActionInit(gpointer iface, gpointer) {
  auto* a = static_cast<AtkActionIface*>(iface);
  a->do_action = ActionDo;
  a->get_n_actions = [](AtkAction*) -> gint { return 1; };
  a->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "click" : nullptr; };
}

void ValueInit(gpointer iface, gpointer) {
  auto* v = static_cast<AtkValueIface*>(iface);
  // Reports the value from the last sync, without text.
  v->get_value_and_text = [](AtkValue* o, gdouble* value, gchar** text) {
    if (value) *value = AsNode(ATK_OBJECT(o))->state->value;
    if (text) *text = nullptr;
  };
  // The range comes from the stored minimum and maximum, with no description.
  v->get_range = [](AtkValue* o) {
    const NodeState& s = *AsNode(ATK_OBJECT(o))->state;
    return atk_range_new(s.minimum, s.maximum, nullptr);
  };
}

// Subtypes add no fields, so every type uses the base class and instance sizes. Only the base gets
// init functions; derived types inherit them. The frame's interface has a null init, so it only
// marks the type as a window.
GType RegisterNodeType(GType parent, const char* name, GType iface, GInterfaceInitFunc init) {
  GTypeInfo info{};
  info.class_size = sizeof(AtkObjectClass);
  info.instance_size = sizeof(BpNode);
  if (parent == ATK_TYPE_OBJECT) {
    info.class_init = NodeClassInit;
    info.instance_init = NodeInit;
  }
  GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
  GInterfaceInfo implementation{init, nullptr, nullptr};
  g_type_add_interface_static(type, iface, &implementation);
  return type;
}

// The function-local static registers the types once, on the first call, even when several threads
// make it together.
const NodeTypes& Types() {
  static const NodeTypes types = [] {
    NodeTypes t{};
    t.window = RegisterNodeType(ATK_TYPE_OBJECT, "BpAccessibleWindow", ATK_TYPE_COMPONENT, ComponentInit);
    t.button = RegisterNodeType(t.window, "BpAccessibleButton", ATK_TYPE_ACTION, ActionInit);
    // A top-level window: its activation reaches the bus as the window events screen readers follow.
    t.frame = RegisterNodeType(t.window, "BpAccessibleFrame", ATK_TYPE_WINDOW, nullptr);
    t.progress = RegisterNodeType(t.window, "BpAccessibleProgress", ATK_TYPE_VALUE, ValueInit);
    return t;
  }();
  return types;
}

}  // namespace

// The root keeps a null hwnd, so its state set is not mirrored and its extents are empty.
AtkObject* NewRoot(const char* name) {
  auto* o = ATK_OBJECT(g_object_new(Types().window, nullptr));
  atk_object_set_role(o, ATK_ROLE_APPLICATION);
  atk_object_set_name(o, name);
  return o;
}

// A class name longer than the buffer is truncated and then matches no entry, leaving the role a
// panel.
AtkObject* NewWindowNode(HWND hwnd, AtkObject* parent) {
  WCHAR buf[64] = {};
  GetClassNameW(hwnd, buf, 64);
  const std::pair<const char16_t*, AtkRole> roles[] = {{WC_DIALOG, ATK_ROLE_DIALOG},
                                                       {u"Button", ATK_ROLE_PUSH_BUTTON},
                                                       {u"Static", ATK_ROLE_LABEL},
                                                       {PROGRESS_CLASSW, ATK_ROLE_PROGRESS_BAR}};
  AtkRole role = ATK_ROLE_PANEL;
  for (const auto& [cls, r] : roles)
    if (std::u16string_view(buf) == cls) role = r;
  const NodeTypes& types = Types();
  // A node whose parent has no window, such as a child of the root, is a frame whatever its class.
  // Otherwise a Button gets the button type and a progress class gets the progress type, and a
  // Static stays the plain window type with a label role.
  const GType type = NodeWindow(parent) == nullptr      ? types.frame
                     : role == ATK_ROLE_PUSH_BUTTON    ? types.button
                     : role == ATK_ROLE_PROGRESS_BAR   ? types.progress
                                                       : types.window;
  auto* o = ATK_OBJECT(g_object_new(type, nullptr));
  // NodeInit leaves hwnd null, so it is set here after construction.
  AsNode(o)->hwnd = hwnd;
  atk_object_set_role(o, role);
  // Setting the parent does not add the node to the parent's vector; AppendChild does that.
  atk_object_set_parent(o, parent);
  return o;
}

HWND NodeWindow(AtkObject* node) { return AsNode(node)->hwnd; }
const NodeState& NodeStateOf(AtkObject* node) { return *AsNode(node)->state; }
const std::vector<AtkObject*>& NodeChildren(AtkObject* node) { return *AsNode(node)->children; }

// Copies the old state before overwriting it so each difference can be announced afterwards.
void UpdateNode(AtkObject* node, const NodeState& next, const char* name) {
  NodeState& s = *AsNode(node)->state;
  const NodeState before = s;
  s = next;
  const char* old = atk_object_get_name(node);
  // A null name leaves the name alone, and an equal one is not set again, avoiding a needless
  // name-change notification.
  if (name != nullptr && (old == nullptr || std::strcmp(old, name) != 0)) atk_object_set_name(node, name);
  // Bits that differ: gaining VISIBLE and SHOWING from ENABLED|SENSITIVE sets two bits and
  // announces VISIBLE then SHOWING, in kMirrored order.
  const std::uint64_t changed = before.states ^ s.states;
  for (AtkStateType t : kMirrored)
    if (changed & StateBit(t)) atk_object_notify_state_change(node, t, (s.states & StateBit(t)) != 0);
  // Exact comparison; any change in value triggers the notification.
  if (before.value != s.value) g_object_notify(G_OBJECT(node), "accessible-value");
  // Only objects implementing the window interface, the frame type here, emit activate or
  // deactivate when ACTIVE flips.
  if ((changed & StateBit(ATK_STATE_ACTIVE)) && ATK_IS_WINDOW(node))
    g_signal_emit_by_name(node, s.states & StateBit(ATK_STATE_ACTIVE) ? "activate" : "deactivate");
}

void AppendChild(AtkObject* node, AtkObject* child) {
  auto& kids = *AsNode(node)->children;
  // Takes the node's own reference, released by RemoveChild or finalize; the signal carries the
  // new last index.
  kids.push_back(ATK_OBJECT(g_object_ref(child)));
  g_signal_emit_by_name(node, "children-changed::add", static_cast<guint>(kids.size() - 1), child);
}

void RemoveChild(AtkObject* node, AtkObject* child) {
  auto& kids = *AsNode(node)->children;
  auto it = std::find(kids.begin(), kids.end(), child);
  // A child not in the vector is a no-op, with no signal and no unref.
  if (it == kids.end()) return;
  const auto index = static_cast<guint>(it - kids.begin());
  kids.erase(it);
  // The signal precedes the unref so listeners still get a live child.
  g_signal_emit_by_name(node, "children-changed::remove", index, child);
  g_object_unref(child);
}

}  // namespace bp::a11y
