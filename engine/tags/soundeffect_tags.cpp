// The sound-effect and voice tags: effects play, fade and stop by an id, one sound per
// id; starting an effect under an id replaces whatever played under it. A looping
// effect is recorded so that loading a save starts it again; a voice plays as an
// effect and is recorded with the text of the current message page.
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/tags/sound_fades.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// Aborts and forgets the fade of `id`, if it has one.
void AbortSeFade(CVelmora& engine, const std::string& id) {
  auto fade = engine.seTweens.find(id);
  if (fade == engine.seTweens.end()) return;
  AbortTween(fade->second);
  engine.seTweens.erase(fade);
}

}  // namespace

void CVelmora::TagSePlay(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  auto playing = seHandles.find(id);
  if (playing != seHandles.end()) {
    se->Close(playing->second);
    AbortSeFade(*this, id);
  }
  if (ParamInt(block, "skippable", 0) != 0 && IsSkipping()) return;

  const std::string* loopValue = FindParam(block, "loop");
  const bool loop = loopValue && *loopValue != "0";
  // An effect played once sits whole in its buffer; a looping one streams.
  const uint32_t handle = se->Open(ParamText(block, "file").c_str(), !loop);
  if (handle == 0) {
    // What the bounds of a load from elsewhere refused is not kept either, so that no
    // later save brings it back.
    if (LogUnplayable(*this, block)) saveData->soundEffectBlocks.erase(id);
    return;
  }
  seHandles[id] = handle;
  const int32_t time = ParamInt(block, "time", 0);
  const int32_t gain = ParamInt(block, "gain", 1000);
  if (time > 0) {
    seTweens[id] = StartSoundFade(*se, handle, 1, gain, time, kFadeInEase, nullptr);
    se->SetVolume(handle, 1);
  } else {
    se->SetVolume(handle, gain);
  }
  if (CVariant* effectGain = variables->Find("s.segain." + id))
    se->SetVolumeLayer(handle, 1, effectGain->ToInt());
  se->Play(handle, loop);
  if (!engineIssued) saveData->soundEffectBlocks[id] = loop ? block : CScriptBlock();
}

void CVelmora::TagSeFadeOut(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  auto playing = seHandles.find(id);
  if (playing == seHandles.end()) return;
  AbortSeFade(*this, id);
  const int32_t time = ParamInt(block, "time", 0);
  if (time > 0) {
    seTweens[id] = StartSoundFade(*se, playing->second, se->GetVolume(playing->second), 1, time, kFadeOutEase,
                                  [this, id] { CloseSe(id); });
  } else {
    CloseSe(id);
  }
  if (!engineIssued) saveData->soundEffectBlocks.erase(id);
}

void CVelmora::TagSeFade(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  auto playing = seHandles.find(id);
  if (playing == seHandles.end()) return;
  AbortSeFade(*this, id);
  const int32_t time = ParamInt(block, "time", 0);
  const int32_t gain = ParamInt(block, "gain", 0);
  if (time > 0) {
    seTweens[id] = StartSoundFade(*se, playing->second, se->GetVolume(playing->second), gain, time,
                                  kVolumeChangeEase, nullptr);
  } else {
    se->SetVolume(playing->second, gain);
  }
  if (engineIssued) return;
  CScriptBlock& record = saveData->soundEffectBlocks[id];
  record.params["gain"] = ParamText(block, "gain");
  if (record.foreignLoad == 0) record.foreignLoad = block.foreignLoad;
}

void CVelmora::TagVoice(CScriptBlock& block, bool engineIssued) {
  if (engineIssued) return;
  TagSePlay(block, false);
  saveData->pageBlocks[currentMessageLayerName].push_back(block);
}

void CVelmora::TagVoiceEnd(CScriptBlock& block, bool engineIssued) {
  if (!engineIssued) saveData->pageBlocks[currentMessageLayerName].push_back(block);
}

void CVelmora::CloseSe(const std::string& id) {
  auto playing = seHandles.find(id);
  if (playing == seHandles.end()) return;
  se->Close(playing->second);
  seHandles.erase(playing);
}

}  // namespace velmora
