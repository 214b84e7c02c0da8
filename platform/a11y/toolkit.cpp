#include "platform/a11y/node.h"

#include <map>

namespace bp::a11y {
namespace {

AtkObject* g_root = nullptr;
std::map<guint, guint>& Hooks() {  // emission hook id -> signal id
  static std::map<guint, guint> hooks;
  return hooks;
}

// The bridge names events "Toolkit:Type:signal", or "window:signal" for the window interface's;
// the listener runs on every emission of that signal by an object of the type.
guint AddListener(GSignalEmissionHook listener, const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 3);
  const guint n = g_strv_length(parts);
  GType type = 0;
  if (n == 3) type = g_type_from_name(parts[1]);
  if (n == 2 && g_str_equal(parts[0], "window")) type = ATK_TYPE_WINDOW;
  const guint signal = type ? g_signal_lookup(parts[n - 1], type) : 0;
  const guint hook = signal ? static_cast<guint>(g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr)) : 0;
  if (hook != 0) Hooks()[hook] = signal;
  g_strfreev(parts);
  return hook;
}

void RemoveListener(guint hook) {
  auto it = Hooks().find(hook);
  if (it == Hooks().end()) return;
  g_signal_remove_emission_hook(it->second, hook);
  Hooks().erase(it);
}

}  // namespace

void InstallToolkit(AtkObject* root) {
  g_root = root;
  // The signals the bridge listens to must exist before it asks for them; kept for the process.
  g_type_class_ref(ATK_TYPE_OBJECT);
  for (GType iface : {ATK_TYPE_COMPONENT, ATK_TYPE_ACTION, ATK_TYPE_VALUE, ATK_TYPE_WINDOW}) g_type_default_interface_ref(iface);
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));  // kept for the process
  util->get_root = [] { return g_root; };
  util->get_toolkit_name = []() -> const gchar* { return "bugpost"; };
  util->get_toolkit_version = []() -> const gchar* { return "1"; };
  util->add_global_event_listener = AddListener;
  util->remove_global_event_listener = RemoveListener;
}

}  // namespace bp::a11y
