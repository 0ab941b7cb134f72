/*
 * Keeps each role's keys as a set and its wheel notches as two flags. Every query asks the input
 * state about each set flag first and then each key in turn, and answers true on the first hit.
 */
#include "classes/gui/ckeyconfig.h"

#include "classes/gui/win32/cinput.h"
#include "platform/window/window_types.h"

namespace velmora {

CKeyConfig::CKeyConfig() : input_(CInput::GetInstance()) {}

void CKeyConfig::Add(int32_t role, int32_t key) {
  if (key == CInput::kWheelUp)
    wheelUp_[role] = true;
  else if (key == CInput::kWheelDown)
    wheelDown_[role] = true;
  else
    keys_[role].insert(key);
}

void CKeyConfig::Clear(int32_t role) {
  keys_[role].clear();
  wheelUp_[role] = false;
  wheelDown_[role] = false;
}

bool CKeyConfig::Ask(int32_t role, Query query) {
  auto ask = [this, query](int32_t code) {
    if (!input_) return false;
    return query == Query::kDown ? input_->IsDown(code) : input_->IsDecide(code);
  };
  // Both wheel flags are asked, so a role with both consumes whichever notch waits.
  bool up = wheelUp_[role] && ask(CInput::kWheelUp);
  bool down = wheelDown_[role] && ask(CInput::kWheelDown);
  if (up || down) return true;
  // The set runs in ascending key code, and the first key that answers ends the search.
  for (int32_t code : keys_[role])
    if (ask(code)) return true;
  return false;
}

bool CKeyConfig::IsDown(int32_t role) {
  return Ask(role, Query::kDown);
}

bool CKeyConfig::IsDownEdge(int32_t role) {
  return Ask(role, Query::kDecide);
}

bool CKeyConfig::IsDecide(int32_t role) {
  if (!IsDownEdge(role)) return false;
  // Only a role holding Enter is checked, and then its edge is refused while Alt and Enter are
  // pressed together, even if another of its keys gave it.
  if (keys_[role].count(platform::VK_RETURN) && input_->IsDown(platform::VK_MENU) &&
      input_->IsDecide(platform::VK_RETURN))
    return false;
  return true;
}

}  // namespace velmora
