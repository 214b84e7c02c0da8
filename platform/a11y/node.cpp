#include "platform/a11y/node.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/user/commctrl.h"

namespace bp::a11y {
namespace {

struct BpNode {
  AtkObject parent;
  HWND hwnd;
  NodeState* state;
  std::vector<AtkObject*>* children;
};

// The base type every window's object has, and one type per kind with the interface its role needs.
struct NodeTypes {
  GType window, button, frame, progress;
};
const NodeTypes& Types();

BpNode* AsNode(AtkObject* o) { return G_TYPE_CHECK_INSTANCE_CAST(o, Types().window, BpNode); }
bool IsNode(AtkObject* o) { return o != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(o, Types().window); }

gpointer g_nodeParentClass = nullptr;

void NodeInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<BpNode*>(instance);
  self->hwnd = nullptr;
  self->state = new NodeState();
  self->children = new std::vector<AtkObject*>();
}

void NodeFinalize(GObject* object) {
  auto* self = reinterpret_cast<BpNode*>(object);
  for (AtkObject* child : *self->children) g_object_unref(child);
  delete self->children;
  delete self->state;
  G_OBJECT_CLASS(g_nodeParentClass)->finalize(object);
}

gint NodeChildCount(AtkObject* o) { return static_cast<gint>(AsNode(o)->children->size()); }

AtkObject* NodeRefChild(AtkObject* o, gint i) {
  auto& kids = *AsNode(o)->children;
  if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(kids[static_cast<std::size_t>(i)]));
}

gint NodeIndexInParent(AtkObject* o) {
  AtkObject* parent = atk_object_get_parent(o);
  if (!IsNode(parent)) return -1;
  auto& kids = *AsNode(parent)->children;
  auto it = std::find(kids.begin(), kids.end(), o);
  return it == kids.end() ? -1 : static_cast<gint>(it - kids.begin());
}

AtkStateSet* NodeRefStateSet(AtkObject* o) {
  AtkStateSet* set = ATK_OBJECT_CLASS(g_nodeParentClass)->ref_state_set(o);
  BpNode* self = AsNode(o);
  if (self->hwnd == nullptr) return set;
  const NodeState& s = *self->state;
  if (s.gone) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  if (s.enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (s.visible) atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  if (s.showing) atk_state_set_add_state(set, ATK_STATE_SHOWING);
  if (s.active) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  if (G_TYPE_CHECK_INSTANCE_TYPE(o, Types().button)) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  return set;
}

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
  BpNode* self = AsNode(ATK_OBJECT(a));
  if (i != 0 || self->state->gone || !IsWindowVisible(self->hwnd) || !IsWindowEnabled(self->hwnd)) return FALSE;
  return PostMessageW(self->hwnd, BM_CLICK, 0, 0) ? TRUE : FALSE;
}
gint ActionCount(AtkAction*) { return 1; }
const gchar* ActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }

void ActionInit(gpointer iface, gpointer) {
  auto* a = static_cast<AtkActionIface*>(iface);
  a->do_action = ActionDo;
  a->get_n_actions = ActionCount;
  a->get_name = ActionName;
}

void ValueAndText(AtkValue* v, gdouble* value, gchar** text) {
  if (value) *value = AsNode(ATK_OBJECT(v))->state->value;
  if (text) *text = nullptr;
}
AtkRange* ValueRange(AtkValue* v) {
  const NodeState& s = *AsNode(ATK_OBJECT(v))->state;
  return atk_range_new(s.minimum, s.maximum, nullptr);
}

void ValueInit(gpointer iface, gpointer) {
  auto* v = static_cast<AtkValueIface*>(iface);
  v->get_value_and_text = ValueAndText;
  v->get_range = ValueRange;
}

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

AtkObject* NewRoot(const char* name) {
  auto* o = ATK_OBJECT(g_object_new(Types().window, nullptr));
  atk_object_set_role(o, ATK_ROLE_APPLICATION);
  atk_object_set_name(o, name);
  return o;
}

AtkObject* NewWindowNode(HWND hwnd, AtkObject* parent) {
  WCHAR buf[64] = {};
  GetClassNameW(hwnd, buf, 64);
  const std::u16string cls(buf);
  GType type = Types().window;
  AtkRole role = ATK_ROLE_PANEL;
  if (cls == WC_DIALOG) {
    role = ATK_ROLE_DIALOG;
  } else if (cls == u"Button") {
    type = Types().button;
    role = ATK_ROLE_PUSH_BUTTON;
  } else if (cls == u"Static") {
    role = ATK_ROLE_LABEL;
  } else if (cls == PROGRESS_CLASSW) {
    type = Types().progress;
    role = ATK_ROLE_PROGRESS_BAR;
  }
  if (NodeWindow(parent) == nullptr) type = Types().frame;
  auto* o = ATK_OBJECT(g_object_new(type, nullptr));
  AsNode(o)->hwnd = hwnd;
  atk_object_set_role(o, role);
  atk_object_set_parent(o, parent);
  return o;
}

HWND NodeWindow(AtkObject* node) { return AsNode(node)->hwnd; }
const NodeState& NodeStateOf(AtkObject* node) { return *AsNode(node)->state; }
const std::vector<AtkObject*>& NodeChildren(AtkObject* node) { return *AsNode(node)->children; }

void UpdateNode(AtkObject* node, const NodeState& next, const char* name) {
  NodeState& s = *AsNode(node)->state;
  const NodeState before = s;
  s = next;
  const char* old = atk_object_get_name(node);
  if (name != nullptr && (old == nullptr || std::strcmp(old, name) != 0)) atk_object_set_name(node, name);
  if (before.gone != s.gone) atk_object_notify_state_change(node, ATK_STATE_DEFUNCT, s.gone);
  if (before.enabled != s.enabled) {
    atk_object_notify_state_change(node, ATK_STATE_ENABLED, s.enabled);
    atk_object_notify_state_change(node, ATK_STATE_SENSITIVE, s.enabled);
  }
  if (before.visible != s.visible) atk_object_notify_state_change(node, ATK_STATE_VISIBLE, s.visible);
  if (before.showing != s.showing) atk_object_notify_state_change(node, ATK_STATE_SHOWING, s.showing);
  if (before.value != s.value) g_object_notify(G_OBJECT(node), "accessible-value");
  if (before.active != s.active) {
    atk_object_notify_state_change(node, ATK_STATE_ACTIVE, s.active);
    if (ATK_IS_WINDOW(node)) g_signal_emit_by_name(node, s.active ? "activate" : "deactivate");
  }
}

void AppendChild(AtkObject* node, AtkObject* child) {
  auto& kids = *AsNode(node)->children;
  kids.push_back(ATK_OBJECT(g_object_ref(child)));
  g_signal_emit_by_name(node, "children-changed::add", static_cast<guint>(kids.size() - 1), child);
}

void RemoveChild(AtkObject* node, AtkObject* child) {
  auto& kids = *AsNode(node)->children;
  auto it = std::find(kids.begin(), kids.end(), child);
  if (it == kids.end()) return;
  const auto index = static_cast<guint>(it - kids.begin());
  kids.erase(it);
  g_signal_emit_by_name(node, "children-changed::remove", index, child);
  g_object_unref(child);
}

}  // namespace bp::a11y
