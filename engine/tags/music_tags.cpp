// The music tags: splay and sfadein start a track, sstop and sfadeout stop it,
// sxfade cross-fades to a new one and sfade changes its volume, each optionally over
// time. At most two tracks sound at once: the current one and the one a cross-fade
// is fading out. A looping track is recorded so that loading a save starts it again.
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/tags/sound_fades.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// Fades in from 1 when a time is given, else starts at the gain; then plays and
// records the block.
void StartTrack(CVelmora& engine, CScriptBlock& block, bool engineIssued) {
  const int32_t time = ParamInt(block, "time", 0);
  const int32_t gain = ParamInt(block, "gain", 1000);
  if (time > 0) {
    engine.bgmTween = StartSoundFade(*engine.bgm, engine.bgmHandle, 1, gain, time, kFadeInEase, nullptr);
    engine.bgm->SetVolume(engine.bgmHandle, 1);
  } else {
    engine.bgm->SetVolume(engine.bgmHandle, gain);
  }
  const bool loop = ParamSwitch(block, "loop");
  engine.bgm->Play(engine.bgmHandle, loop);
  if (engineIssued) return;
  engine.saveData->musicRecorded = loop;
  if (loop) engine.saveData->musicBlock = block;
}

std::function<void()> CloseWhenFaded(CSoundManager* manager, uint32_t handle) {
  return [manager, handle] { manager->Close(handle); };
}

}  // namespace

void CVelmora::TagSPlay(CScriptBlock& block, bool engineIssued) {
  bgm->Close(bgmHandle);
  bgm->Close(bgmPreviousHandle);
  if (bgmTween != 0) AbortTween(bgmTween);
  if (bgmPreviousTween != 0) AbortTween(bgmPreviousTween);
  bgmHandle = bgm->Open(ParamText(block, "file").c_str(), false);
  bgmPreviousHandle = 0;
  bgmTween = 0;
  bgmPreviousTween = 0;
  if (bgmHandle == 0) {
    LogUnplayable(*this, block);
    return;
  }
  StartTrack(*this, block, engineIssued);
}

void CVelmora::TagSFadeOut(CScriptBlock& block, bool engineIssued) {
  if (bgmTween != 0) AbortTween(bgmTween);
  const int32_t time = ParamInt(block, "time", 0);
  if (time > 0) {
    // The handle stays current until the next music tag; the fade closes the track.
    bgmTween = StartSoundFade(*bgm, bgmHandle, bgm->GetVolume(bgmHandle), 1, time, kFadeOutEase,
                              CloseWhenFaded(bgm.get(), bgmHandle));
  } else {
    bgm->Close(bgmHandle);
    bgmHandle = 0;
    bgmTween = 0;
  }
  if (!engineIssued) saveData->musicRecorded = false;
}

void CVelmora::TagSXFade(CScriptBlock& block, bool engineIssued) {
  // A track still fading out from an earlier cross-fade goes at once.
  bgm->Close(bgmPreviousHandle);
  if (bgmTween != 0) AbortTween(bgmTween);
  if (bgmPreviousTween != 0) AbortTween(bgmPreviousTween);
  bgmPreviousHandle = bgmHandle;
  bgmHandle = bgm->Open(ParamText(block, "file").c_str(), false);
  bgmTween = 0;
  bgmPreviousTween = 0;
  const int32_t time = ParamInt(block, "time", 0);
  if (time > 0) {
    bgmPreviousTween = StartSoundFade(*bgm, bgmPreviousHandle, bgm->GetVolume(bgmPreviousHandle), 1, time,
                                      kFadeOutEase, CloseWhenFaded(bgm.get(), bgmPreviousHandle));
  } else {
    bgm->Close(bgmPreviousHandle);
  }
  if (bgmHandle == 0) {
    LogUnplayable(*this, block);
    return;
  }
  StartTrack(*this, block, engineIssued);
}

void CVelmora::TagSFade(CScriptBlock& block, bool engineIssued) {
  if (bgmTween != 0) AbortTween(bgmTween);
  const int32_t time = ParamInt(block, "time", 0);
  const int32_t gain = ParamInt(block, "gain", 0);
  if (time > 0) {
    bgmTween =
        StartSoundFade(*bgm, bgmHandle, bgm->GetVolume(bgmHandle), gain, time, kVolumeChangeEase, nullptr);
  } else {
    bgm->SetVolume(bgmHandle, gain);
  }
  if (engineIssued) return;
  // A restored track starts at the new volume, whether or not one is recorded now.
  CScriptBlock& record = saveData->musicBlock;
  record.params["gain"] = ParamText(block, "gain");
  // What a block from elsewhere folded in is that load's too, in every later save.
  if (record.foreignLoad == 0) record.foreignLoad = block.foreignLoad;
}

}  // namespace velmora
