/*
 * Registers and unregisters window classes by name in the shared state. Both return true on
 * failure: an empty name, a null procedure or a name already taken when registering; an unknown
 * class or one with live windows when unregistering.
 */
#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {

bool RegisterWindowClass(const std::string& name, WindowProcedure procedure, IconHandle icon) {
  if (name.empty() || !procedure) return true;
  auto& classes = detail::State().classes;
  if (classes.count(name)) return true;
  classes[name] = detail::WindowClassRecord{procedure, icon, 0};
  return false;
}

bool UnregisterWindowClass(const std::string& name) {
  auto& classes = detail::State().classes;
  auto it = classes.find(name);
  if (it == classes.end() || it->second.windowCount > 0) return true;
  classes.erase(it);
  return false;
}

}  // namespace velmora::platform
