// The waiting states: click wait (1) and stop (3) watch the player's inputs first;
// they and the wait (4) then end by a click, by time, or when what they wait for is
// over.
#include "classes/gui/win32/cinput.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"

namespace velmora {
namespace {

constexpr int32_t kReloadKey = 116;  // F5

// `until` lies strictly before `now` on the wrapping millisecond clock.
bool HasPassed(int32_t until, uint32_t now) {
  return static_cast<int32_t>(now - static_cast<uint32_t>(until)) > 0;
}

}  // namespace

// The wait handles the player's inputs in a fixed order: push handlers, a screen direction change,
// the right-click script, hiding, the backlog, automatic mode, command skip and the debug reload.
// Only then does WaitCommon decide whether the wait ends.
CVelmora::Next CVelmora::WaitForInput(uint32_t now, OncePerFrame& once) {
  for (const auto& [key, block] : pushHandlers) {
    // A handler key whose jump succeeds ends this update, so no later input is handled in the same
    // frame; a failed jump moves on to the next handler.
    if (input && input->IsDecide(key) && !JumpTo(block)) return Next::kEndUpdate;
  }

  if (screenDirection != screenDirectionPrevious) {
    variables->SetEngineInt("s.status.screendirection", screenDirection);
    variables->SetEngineInt("s.status.screendirectionprevious", screenDirectionPrevious);
    // Recording the new direction before the jump raises the direction-change event only once per
    // change, even when the jump fails.
    screenDirectionPrevious = screenDirection;
    if (!JumpTo(eventBlocks[EVENT_DIRCHG])) return Next::kContinue;
  }

  if (!inRClick) {
    // The once.rightClick flag lets only one right-click action happen per frame. A request from
    // elsewhere bypasses both that flag and rclickEnabled.
    if ((rclickEnabled && !once.rightClick && keyConfig->IsDecide(1)) || rclickRequested) {
      rclickRequested = false;
      once.rightClick = true;
      // Only a call that happened puts the engine into the right-click script; a
      // missing script leaves it waiting where it was.
      if (caret.file != rclickFile && !Call(rclickFile, "")) {
        inRClick = true;
        rclickCallDepth = 0;
        return Next::kContinue;
      }
    }
  } else if ((!once.rightClick && keyConfig->IsDecide(2)) || rclickRequested) {
    rclickRequested = false;
    once.rightClick = true;
    // This unwinds the calls made inside the right-click script until the depth is 0 or a Return
    // fails.
    while (rclickCallDepth != 0 && !Return()) {
    }
    // Without a "leave" label the engine stays in the wait, taking the key as used.
    if (!Jump(rclickFile, "leave")) return Next::kContinue;
  }

  // Hiding and opening the backlog are only offered outside the right-click script.
  if (!inRClick) {
    if ((hideEnabled && keyConfig->IsDecide(3)) || hideRequested) {
      hideRequested = false;
      SetState(HIDDEN);
      stage->root->PauseMovies(true);
      for (const std::string& path : hideLayers) FadeOutLayer(path);
      if (CLinkableTextLayer* layer = MessageLayerLinks()) {
        layer->DisableLinks();
        layer->ResetShow();
        layer->StartCharTweens(hideTweens[currentMessageLayerName], false);
      }
      HideGlyph();
      // The engine is now in the HIDDEN state, so kDone ends this frame's work without resuming
      // the script.
      return Next::kDone;
    }
    if ((backlogEnabled && keyConfig->IsDecide(5)) || backlogRequested) {
      backlogRequested = false;
      auto shown = stage->messageLayers.find(backlogMessageLayer);
      std::shared_ptr<CLinkableTextLayer> backlogLayer;
      if (shown != stage->messageLayers.end())
        backlogLayer = std::dynamic_pointer_cast<CLinkableTextLayer>(shown->second.layer);
      // When Open returns true, the state is left as it was and nothing is faded.
      if (backlog->Open(backlogLayer)) return Next::kDone;
      SetState(BACKLOG);
      stage->root->PauseMovies(true);
      for (const std::string& path : backlogHideLayers) FadeOutLayer(path);
      if (CLinkableTextLayer* layer = MessageLayerLinks()) {
        layer->DisableLinks();
        layer->ResetShow();
        layer->StartCharTweens(hideTweens[currentMessageLayerName], false);
      }
      HideGlyph();
      auto icon = backlogIcons.find(currentMessageLayerName);
      if (icon != backlogIcons.end() && icon->second.enabled && !icon->second.path.empty())
        FadeInLayer(icon->second.path);
      return Next::kDone;
    }
  }

  if (keyConfig->IsDecide(9)) {
    SetAutoMode(true, false);
    return Next::kDone;
  }
  if (keyConfig->IsDecide(12)) {
    SetCommandSkip(true, false);
    return Next::kDone;
  }

  if (debugMode != 0 && !once.reload && input && input->IsDecide(kReloadKey)) {
    once.reload = true;
    ReloadScriptsAndNotify();
  }
  return WaitCommon(now);
}

CVelmora::Next CVelmora::WaitCommon(uint32_t now) {
  CTextLayer* layer = stage->currentMessageLayer.get();
  // With no message layer, the text counts as fully shown.
  const bool textShown = !layer || layer->IsCharTweensFinished();
  if (GetStatus() == CLICK_WAIT) {
    if (keyConfig->IsDecide(0) || IsSkipping()) {
      if (textShown) {
        SetState(RUNNING);
        return Next::kContinue;
      }
      // A click on unfinished text completes the text instead of advancing. The layer is non-null
      // here because textShown is false.
      layer->AbortTweens();
      variables->SetEngineInt("s.clickskip", 1);
    }
    if (!layer || layer->IsCharTweensFinished()) {
      ShowGlyph();
      // The timer is set only once per wait. For example, s.automodewait 1500 at now 10000 gives a
      // waitUntil of 11500.
      if (autoMode && caret.waitUntil == 0)
        caret.waitUntil =
            static_cast<int32_t>(static_cast<uint32_t>(variables->GetInt("s.automodewait")) + now);
    }
  }

  // A waitUntil of 0 means there is no timer.
  if (caret.waitUntil != 0 && HasPassed(caret.waitUntil, now)) {
    bool over = true;
    if (autoMode) {
      // A voice or effect played once holds the automatic advance until it ends.
      for (const std::string& id : autoModeSyncSounds) {
        auto handle = seHandles.find(id);
        if (handle != seHandles.end() && se->GetState(handle->second) == 1) over = false;
      }
    }
    if (over) {
      SetState(RUNNING);
      return Next::kContinue;
    }
  }

  // Only the first wait flag that is set is checked, in the order characters, extra tweens, sound,
  // video.
  bool over = false;
  if (caret.waitCharTweens) {
    over = !layer || layer->IsCharTweensFinished();
  } else if (caret.waitExtraTweens) {
    over = !layer || layer->IsExtraTweensFinished();
  } else if (caret.waitSound) {
    over = se->GetState(caret.waitSoundHandle) == 0;
  } else if (caret.waitVideo) {
    std::shared_ptr<CVelmoraLayer> node = stage->root->FindLayer(caret.waitVideoLayer);
    // A video layer that cannot be found counts as finished.
    over = !node || !node->IsMoviePlaying();
  }
  if (over) {
    SetState(RUNNING);
    return Next::kContinue;
  }
  // kDone keeps the current state, so the wait is checked again on the next frame.
  return Next::kDone;
}

}  // namespace velmora
