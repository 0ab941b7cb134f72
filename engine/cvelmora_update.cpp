// The frame update: the services' per-frame work, the play-mode keys and the state
// machine, which in the running state executes blocks until one changes the state.
#include <algorithm>
#include <string>
#include <string_view>

#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "platform/window/window_system.h"

namespace velmora {

void CVelmora::Update(uint32_t now) {
  // Callbacks queued by callbacks run in this pass too.
  for (size_t i = 0; i < frameCallbacks.size(); ++i) {
    FrameCallback callback = frameCallbacks[i];
    callback();
  }
  frameCallbacks.clear();

  stage->Update();
  bgm->Update();
  se->Update();
  LogWrittenCodeRefusals();
  if (debugMode == 2 && debugger) {
    if (!pendingDebuggerLog.empty()) {
      const std::string lines = pendingDebuggerLog.Take();
      debugger->Send(lines.c_str(), static_cast<uint32_t>(lines.size() + 1));
    }
    debugger->Update();
  }
  if (debugServer) debugServer->Update();
  clickEventDone = false;
  rolloverEventDone = false;
  ApplyVolumes();
  CallLuaHandler(LuaHandler::kEnterFrame);
  if (PlayModeKeys()) return;

  OncePerFrame once;
  for (;;) {
    // A script that never waits keeps the engine in this frame for ever, as the
    // language means; a request to end the program still ends the frame, so that the
    // loop can close the window as a close does.
    if (platform::IsCloseRequestPending()) return;
    Next next;
    switch (GetStatus()) {
      case RUNNING:
        next = RunNextBlock();
        break;
      case CLICK_WAIT:
      case STOP:
        next = WaitForInput(now, once);
        break;
      case WAIT:
        next = WaitCommon(now);
        break;
      case TRANSITION:
        next = Transition();
        break;
      case HIDDEN:
        next = Hidden();
        break;
      case BACKLOG:
        next = Backlog();
        break;
      case VIDEO:
        next = Video();
        break;
      case HTTP:
        next = HttpRequest();
        break;
      case EXIT:
        next = Next::kEndUpdate;
        break;
      default:
        // The dialog, Lua and the save-data reader leave their states themselves; a
        // state that no handler knows (Lua may set any) waits like them.
        next = Next::kDone;
        break;
    }
    if (next != Next::kContinue) return;
  }
}

bool CVelmora::PlayModeKeys() {
  if (autoMode && keyConfig->IsDecide(autoModeStopByClick ? 10 : 11)) {
    SetAutoMode(false, false);
    return true;
  }
  if (commandSkip && keyConfig->IsDecide(13)) {
    SetCommandSkip(false, false);
    return true;
  }
  const bool controlHeld = keyConfig->IsDown(14);
  if (!controlSkip && controlHeld) {
    SetControlSkip(true, false);
  } else if (controlSkip && !controlHeld) {
    SetControlSkip(false, false);
  }
  return false;
}

CVelmora::RunCopy::RunCopy(CVelmora& engine, const CScriptBlock& source, HeldBlock* held) : engine_(engine) {
  if (!held || !TakeKeptCopy(source, *held)) {
    const size_t shape = std::min(source.params.size(), kRunCopyShapes - 1);
    const size_t slot = engine.runDepth_ * kRunCopyShapes + shape;
    if (engine.runCopies_.size() <= slot) engine.runCopies_.resize(slot + 1);
    if (!engine.runCopies_[slot]) engine.runCopies_[slot] = std::make_unique<CScriptBlock>();
    block_ = engine.runCopies_[slot].get();
    *block_ = source;
  }
  ++engine.runDepth_;
}

bool CVelmora::RunCopy::TakeKeptCopy(const CScriptBlock& source, HeldBlock& held) {
  KeptRunCopy* kept = held.runCopy.get();
  if (kept && kept->inUse) return false;
  // The handler left the copy as it was given, so only what RunTag expanded differs,
  // and RunTag reads those parameters from the source.
  const bool sourceKept = kept && kept->source == &source && kept->block.line == source.line &&
                          kept->block.params.size() == source.params.size();
  if (!sourceKept) {
    // The handler is known once the block has run; the block at this place is the
    // one it was found for while the command is the same.
    if (!held.readsBlockOnly || held.command != source.command) return false;
    if (!kept) {
      held.runCopy = std::make_unique<KeptRunCopy>();
      kept = held.runCopy.get();
    }
    kept->block = source;
    kept->source = &source;
  }
  kept->inUse = true;
  kept_ = kept;
  block_ = &kept->block;
  return true;
}

CVelmora::RunCopy::~RunCopy() {
  if (kept_) kept_->inUse = false;
  if (--engine_.runDepth_ == 0) engine_.droppedHeldBlocks_.clear();
}

CVelmora::Next CVelmora::RunNextBlock() {
  if (!caret.queue.empty()) {
    ProcessTag(caret.queue.TakeFront(), false);
  } else {
    const Script* script = CursorScript();
    if (!script || caret.index < 0 || static_cast<size_t>(caret.index) >= script->size()) {
      // Running off the end returns from a call, or ends the game.
      if (Return()) {
        SetState(EXIT);
        return Next::kEndUpdate;
      }
      return Next::kContinue;
    }
    HeldBlock* held = CursorHeldBlock(script);
    RunCopy copy(*this, *(*script)[caret.index], held);
    CScriptBlock& block = copy.Block();
    if (trackAlreadyRead && std::string_view(block.command) != std::string_view("alreadyread")) {
      // A block found read stays read until the record is replaced: most blocks that run
      // have run before, and looking each up costs more than the rest of its fetch.
      const uint64_t readMark = readBlocks.Generation() + 1;
      const bool knownRead = held && held->readMark == readMark;
      if (!knownRead && !CursorReadBlocks().count(caret.index)) {
        std::set<int32_t>& read = CursorReadBlocks();
        const std::string file = caret.file;
        const int32_t index = caret.index;
        const size_t depth = callStack.size();
        // Command skip stops at text never read before.
        if (!skipUnread) SetCommandSkip(false, false);
        read.insert(index);
        if (lastBlockAlreadyRead) {
          variables->SetEngineInt("s.status.alreadyread", 0);
          lastBlockAlreadyRead = false;
        }
        // The skip's end event moved the cursor: it runs first, and the unread block
        // runs when (and if) the script comes back to it, rather than twice or in
        // the event's place.
        if (caret.file != file || caret.index != index || callStack.size() != depth || !caret.queue.empty())
          return Next::kContinue;
        // Found again: the event may have compiled scripts.
        held = CursorHeldBlock(CursorScript());
      } else {
        if (held) held->readMark = readMark;
        if (!lastBlockAlreadyRead) {
          variables->SetEngineInt("s.status.alreadyread", 1);
          lastBlockAlreadyRead = true;
        }
      }
    }
    ++caret.index;
    RunTag(block, false, held);
  }
  const STATUS status = GetStatus();
  if (status == EXIT) return Next::kEndUpdate;
  return status == RUNNING ? Next::kContinue : Next::kDone;
}

CVelmora::Next CVelmora::Transition() {
  if (keyConfig->IsDecide(0) || IsSkipping()) {
    FinishTween(transitionTween);
    EndTransition();
    variables->SetEngineInt("s.clickskip", 1);
  }
  return Next::kDone;
}

CVelmora::Next CVelmora::Hidden() {
  if (keyConfig->IsDecide(4)) {
    EndWait();
    stage->root->PauseMovies(false);
    for (const std::string& path : hideLayers) FadeInLayer(path);
    if (CLinkableTextLayer* layer = MessageLayerLinks()) {
      layer->EnableLinks();
      layer->ResetShow();
      layer->StartCharTweens(showTweens[currentMessageLayerName], false);
    }
  }
  return Next::kDone;
}

CVelmora::Next CVelmora::Backlog() {
  if (keyConfig->IsDecide(6) || backlog->TurnPage(keyConfig->IsDecide(7), keyConfig->IsDecide(8))) {
    EndWait();
    stage->root->PauseMovies(false);
    for (const std::string& path : backlogHideLayers) FadeInLayer(path);
    if (CLinkableTextLayer* layer = MessageLayerLinks()) {
      layer->EnableLinks();
      layer->ResetShow();
      layer->StartCharTweens(showTweens[currentMessageLayerName], false);
    }
    auto icon = backlogIcons.find(currentMessageLayerName);
    if (icon != backlogIcons.end() && icon->second.enabled && !icon->second.path.empty())
      FadeOutLayer(icon->second.path);
    backlog->Close();
  }
  return Next::kDone;
}

CVelmora::Next CVelmora::Video() {
  if (!stage->video->IsPlaying()) EndWait();
  if ((videoSkipMode == 1 && (keyConfig->IsDecide(0) || IsSkipping())) ||
      (videoSkipMode == 2 && keyConfig->IsDecide(1))) {
    stage->video->Close();
    EndWait();
    variables->SetEngineInt("s.clickskip", 1);
  }
  return Next::kDone;
}

CVelmora::Next CVelmora::HttpRequest() {
  if (http->Update()) EndWait();
  return Next::kDone;
}

CLinkableTextLayer* CVelmora::MessageLayerLinks() const {
  return dynamic_cast<CLinkableTextLayer*>(stage->currentMessageLayer.get());
}

}  // namespace velmora
