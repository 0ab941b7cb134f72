// Plays sounds by integer handle (1 upward, never reused; 0 for a failed open), each
// through its own player, with layered volumes: the layers of a handle multiply (each
// 0..1000), the master volume scales them all, and a mute switch silences everything
// without forgetting any of it.
//
// Layer 0 carries the volume that tags set and fade, layer 1 an effect's own gain.
// End-of-play handlers run inside Update, after their player has stopped; a handler
// may open and close sounds of the same manager.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "classes/sound/isoundplayer.h"

namespace velmora {

class CSoundLoaders;
class ISoundPlayerFactory;

class CSoundManager {
 public:
  struct CChannel {
    std::shared_ptr<ISoundPlayer> player;
    std::map<int32_t, int32_t> volumeLayers;
  };

  // Neither is owned; the engine keeps both alive longer than its managers.
  CSoundManager(ISoundPlayerFactory* playerFactory, CSoundLoaders* loader);
  virtual ~CSoundManager();

  // Forgets the sounds that have stopped, then opens `name` (streamed unless whole);
  // 0 on failure.
  uint32_t Open(const char* name, bool whole);
  // Forgets the sounds that have stopped, and their players: their handles are absent
  // from then on.
  void ForgetStopped();
  // Applies the handle's volume and starts it; true on failure or for an absent handle.
  bool Play(uint32_t handle, bool loop);
  void Close(uint32_t handle);
  // Once per frame: refills, end of play and end-of-play handlers.
  void Update();
  // 0 stopped (also for an absent handle), 1 playing once, 2 looping.
  int32_t GetState(uint32_t handle) const;
  int32_t GetVolume(uint32_t handle) const { return GetVolumeLayer(handle, 0); }
  // 1000 for a layer never set, -1 for an absent handle.
  int32_t GetVolumeLayer(uint32_t handle, int32_t layer) const;
  void SetVolume(uint32_t handle, int32_t volume) { SetVolumeLayer(handle, 0, volume); }
  void SetVolumeLayer(uint32_t handle, int32_t layer, int32_t volume);
  int32_t GetMasterVolume() const { return masterVolume_; }
  void SetMasterVolume(int32_t volume);
  void SetMute(bool mute);
  void SetFinishHandler(uint32_t handle, ISoundPlayer::FinishHandler handler);
  void ClearFinishHandler(uint32_t handle);
  // Removes, from every open sound, the end-of-play handler when `drop` is true for it.
  void DropFinishHandlersIf(const std::function<bool(const ISoundPlayer::FinishHandler&)>& drop);

  // The product of the layers scaled to 0..1000 (1000 without layers), times the
  // master volume / 1000; 0 while muted.
  int32_t EffectiveVolume(const CChannel& channel) const;

 private:
  void Apply(CChannel& channel);

  ISoundPlayerFactory* playerFactory_;
  CSoundLoaders* loader_;
  uint32_t nextHandle_ = 1;
  int32_t masterVolume_ = 1000;
  bool muted_ = false;
  std::unordered_map<uint32_t, CChannel> channels_;
};

}  // namespace velmora
