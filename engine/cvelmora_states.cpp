// Changing the engine state, and the entries the main window calls on closing,
// resizing and switching to full screen.
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"

namespace velmora {

// Sets the new state on the cursor, then does that state's side work. Event blocks and Lua
// handlers run last, once the new state is already in force.
void CVelmora::SetState(STATUS status) {
  // Only the save-data reader leaves the restoring state.
  if (GetStatus() == RESTORING) return;
  // Read before the change, so that leaving a click wait for the running state can be told apart
  // and fire the click-wait-out handler.
  const STATUS previous = GetStatus();
  caret.SetStatus(status);
  if (status == RUNNING) {
    caret.waitUntil = 0;
    caret.waitCharTweens = false;
    caret.waitExtraTweens = false;
    caret.waitSound = false;
    caret.waitVideo = false;
    HideGlyph();
  } else if (status == CLICK_WAIT || status == STOP) {
    // While skipping, waits pass at once, so no save is written at each of them.
    if (!IsSkipping()) {
      // Saved as the game goes, in the frame that reaches the wait: the disk is not
      // waited for.
      if (autoSaveMode == 2) saveData->Save("autosave.dat", false, CSaveData::Writing::kInBackground);
      saveData->SaveGlobalData(false, CSaveData::Writing::kInBackground);
    }
  } else if (status == EXIT) {
    saveData->SaveGlobalData(true);
  }

  if (status == HIDDEN) {
    JumpTo(eventBlocks[EVENT_HIDE_IN]);
  } else if (status == BACKLOG) {
    JumpTo(eventBlocks[EVENT_BACKLOG_IN]);
  } else if (status == CLICK_WAIT) {
    CallLuaHandler(LuaHandler::kClickWaitIn);
  } else if (previous == CLICK_WAIT && status == RUNNING) {
    CallLuaHandler(LuaHandler::kClickWaitOut);
  }
}

void CVelmora::EndWait() {
  const STATUS status = GetStatus();
  // The status is taken before RestoreStatus changes it, and it picks the end event below.
  caret.RestoreStatus();
  std::deque<CScriptBlock> deferred;
  // Swapped out before the jumps, so blocks that these jumps defer again wait for the next end
  // rather than join this loop; they run newest first.
  deferred.swap(deferredEventBlocks);
  for (auto block = deferred.rbegin(); block != deferred.rend(); ++block) JumpTo(*block);
  if (status == HIDDEN) {
    JumpTo(eventBlocks[EVENT_HIDE_OUT]);
  } else if (status == BACKLOG) {
    JumpTo(eventBlocks[EVENT_BACKLOG_OUT]);
  }
}

void CVelmora::EndTransition() {
  stage->Flip();
  EndWait();
}

void CVelmora::AutosaveOnClose() {
  // Any nonzero mode saves on close, while mode 2 also saves at each wait.
  if (autoSaveMode != 0) saveData->Save("autosave.dat", true);
  saveData->SaveGlobalData(true);
}

CRect CVelmora::TextFieldWindowRect() const {
  // With scale 1.5 and offset x 40, stage x 100 gives window x 190; width and height are only
  // scaled, not offset.
  const double scale = stage->fitScale;
  return CRect(static_cast<int32_t>(textFieldRect.GetX() * scale + stage->fitOffsetX),
               static_cast<int32_t>(textFieldRect.GetY() * scale + stage->fitOffsetY),
               static_cast<int32_t>(textFieldRect.GetWidth() * scale),
               static_cast<int32_t>(textFieldRect.GetHeight() * scale), true);
}

void CVelmora::UpdateTextFieldPosition() {
  if (stage->softwareRendering) return;
  stage->Resize();
  // The stage is resized even without a text field; only re-creating the field needs one.
  if (!textField) return;
  const CRect field = TextFieldWindowRect();
  textField->Create(field.GetX(), field.GetY(), field.GetWidth(), field.GetHeight(), "");
}

void CVelmora::ToggleFullscreen() {
  if (stage->softwareRendering) return;
  if (stage->window) stage->window->ToggleFullscreen();
  UpdateTextFieldPosition();
}

}  // namespace velmora
