// The play modes: automatic mode, command skip and control skip, each announced to
// the script through its status variable and its event blocks.
#include "engine/cvelmora.h"

namespace velmora {

void CVelmora::SetAutoModeAllowed(bool allowed) {
  if (!allowed) SetAutoMode(false, false);
  autoModeAllowed = allowed;
}

void CVelmora::SetAutoMode(bool on, bool force) {
  if (on && !force && !autoModeAllowed) return;
  if (autoMode == on) return;
  autoMode = on;
  auto icon = autoModeIcons.find(currentMessageLayerName);
  const bool hasPath = icon != autoModeIcons.end() && !icon->second.path.empty();
  if (on) {
    if (hasPath && icon->second.enabled) {
      if (auto node = stage->root->Find(icon->second.path)) node->SetVisible(true);
    }
    variables->SetEngineInt("s.status.automode", 1);
    JumpTo(eventBlocks[EVENT_AUTOMODE_IN]);
  } else {
    if (hasPath) {
      if (auto node = stage->root->Find(icon->second.path)) node->SetVisible(false);
    }
    variables->SetEngineInt("s.status.automode", 0);
    // The pending automatic advance of a click wait is dropped.
    if (GetStatus() == CLICK_WAIT) caret.waitUntil = 0;
    JumpTo(eventBlocks[EVENT_AUTOMODE_OUT]);
  }
}

void CVelmora::SetSkipAllowed(bool allowed) {
  if (!allowed) {
    SetCommandSkip(false, false);
    SetControlSkip(false, false);
  }
  skipAllowed = allowed;
}

void CVelmora::SetCommandSkip(bool on, bool force) {
  if (on && !force && !skipAllowed) return;
  if (commandSkip == on) return;
  commandSkip = on;
  variables->SetEngineInt("s.status.commandskip", on ? 1 : 0);
  JumpTo(eventBlocks[on ? EVENT_COMMANDSKIP_IN : EVENT_COMMANDSKIP_OUT]);
}

void CVelmora::SetControlSkip(bool on, bool force) {
  if (on && !force && !skipAllowed) return;
  if (controlSkip == on) return;
  controlSkip = on;
  variables->SetEngineInt("s.status.controlskip", on ? 1 : 0);
  JumpTo(eventBlocks[on ? EVENT_CONTROLSKIP_IN : EVENT_CONTROLSKIP_OUT]);
}

}  // namespace velmora
