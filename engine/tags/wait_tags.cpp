// The tags that make the script wait: stop, the click wait "@" and wait. They only
// set the cursor's wait fields and the state; the frame update does the waiting.
#include "classes/system/ctimer.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// The current message layer reveals the text printed since the last wait; while
// skipping it shows it at once.
void RevealText(CVelmora& engine) {
  CTextLayer* layer = engine.stage->currentMessageLayer.get();
  if (!layer) return;
  layer->StartCharTweens(
      engine.IsSkipping() ? engine.noTextTweens : engine.charInTweens[engine.currentMessageLayerName], true);
}

// The clock time `milliseconds` from now. 0 means "no timed wait" to the frame
// update, so a sum that wraps to 0 ends a millisecond later instead of never.
int32_t WaitEnd(int32_t milliseconds) {
  const uint32_t end = CTimer::GetInstance()->GetTime() + static_cast<uint32_t>(milliseconds);
  return static_cast<int32_t>(end == 0 ? 1 : end);
}

}  // namespace

void CVelmora::TagStop(CScriptBlock&, bool) {
  RevealText(*this);
  SetState(STOP);
  if (autoModeStopByStop) SetAutoMode(false, false);
}

void CVelmora::TagAt(CScriptBlock&, bool) {
  RevealText(*this);
  SetState(CLICK_WAIT);
}

void CVelmora::TagWait(CScriptBlock& block, bool) {
  const int32_t input = ParamInt(block, "input", 0);
  // A wait that skipping may pass over.
  if (input == 2 && IsSkipping()) return;

  if (const std::string* id = FindParam(block, "se")) {
    // An id that is not open gets handle 0, which counts as stopped: the wait ends.
    caret.waitSound = true;
    caret.waitSoundHandle = seHandles[*id];
  } else if (const std::string* layer = FindParam(block, "video")) {
    caret.waitVideo = true;
    caret.waitVideoLayer = *layer;
  } else {
    int32_t scenario = ParamInt(block, "scenario", 0);
    // Any other scenario value sets no wait field, and nothing but a click would end
    // the wait: outside a click wait it waits for its time instead of for ever.
    if (scenario != 1 && scenario != 2 && input != 1) scenario = 0;
    if (scenario == 0) {
      caret.waitUntil = WaitEnd(ParamInt(block, "time", 0));
      RevealText(*this);
    } else if (scenario == 1) {
      // Also while skipping: this wait is for the text's own tweens.
      caret.waitCharTweens = true;
      if (CTextLayer* layer = stage->currentMessageLayer.get())
        layer->StartCharTweens(charInTweens[currentMessageLayerName], true);
    } else if (scenario == 2) {
      caret.waitExtraTweens = true;
    }
  }

  if (input == 1) {
    // A click wait that also ends when its wait field is over.
    caret.glyphShown = true;
    SetState(CLICK_WAIT);
  } else {
    SetState(WAIT);
  }
}

}  // namespace velmora
