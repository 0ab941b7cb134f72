/*
 * Starts volume fades of sound handles as registered tweens, and logs why a sound file could not
 * be played.
 */
#include "engine/tags/sound_fades.h"

#include "classes/sound/csoundloaders.h"
#include "classes/sound/csoundmanager.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {

int32_t StartSoundFade(CSoundManager& manager, uint32_t handle, int32_t from, int32_t to, int32_t time,
                       int32_t ease, std::function<void()> onFinish) {
  // The lambda keeps only this pointer, so the manager must outlive the tween.
  CSoundManager* target = &manager;
  auto* tween =
      new TTween<int>([target, handle](int volume) { target->SetVolume(handle, volume); }, from, to, time, 0);
  if (onFinish) tween->SetOnFinish(std::move(onFinish));
  const int32_t id = RegisterTween(tween);
  // The ease goes onto the tween found under the new id; if none is found, the fade keeps the ease
  // it was made with.
  if (TTween<int>* registered = FindTween(id)) registered->SetEase(ease);
  return id;
}

bool LogUnplayable(CVelmora& engine, const CScriptBlock& block) {
  // Only this branch returns true, and then the caller also drops the effect's saved block.
  if (engine.LogSoundPastBounds(block)) return true;
  const char* const file = engine.caret.file.c_str();
  const std::string name = ParamText(block, "file");
  // The loader's last refusal picks the message; both Vorbis cases still return false.
  if (engine.soundLoaders->GetLastRefusal() == SoundRefusal::kTooCostly) {
    engine.Log(1, "%s(%d): [%s file=\"%s\"] Vorbisの符号表が上限を超えるため、再生しません。", file,
               block.line, block.command.c_str(), name.c_str());
    return false;
  }
  if (engine.soundLoaders->GetLastRefusal() == SoundRefusal::kPastBudget) {
    engine.Log(1,
               "%s(%d): [%s file=\"%s\"] "
               "外から来たセーブの音のVorbisの符号表が合わせて上限を超えるため、再生しません。",
               file, block.line, block.command.c_str(), name.c_str());
    return false;
  }
  // Any other failure gets the generic not-found-or-unsupported message.
  engine.Log(1, "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。", file,
             block.line, block.command.c_str(), name.c_str());
  return false;
}

}  // namespace velmora
