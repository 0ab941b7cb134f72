// Plays sounds by integer handle (1 upward, 0 for none) with layered volumes.
//
// Holds only what the engine needs so far: a manager that plays nothing, so every
// handle is unknown: stopped, with no volume (-1), and no finish handler ever runs.
// Its master volume is kept. The sound subsystem replaces it.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class CSoundLoaders;
class ISoundPlayerFactory;

class CSoundManager {
 public:
  // Neither is owned; the engine keeps both alive longer than its managers.
  CSoundManager(ISoundPlayerFactory*, CSoundLoaders*) {}

  // Once per frame: lets the players refill their buffers.
  void Update() {}
  // 0 stopped (and for unknown handles), 1 playing once, 2 looping.
  int32_t GetState(int32_t) const { return 0; }
  // Volume layer 0 of the handle; -1 for an unknown handle.
  int32_t GetVolume(int32_t) const { return -1; }
  int32_t GetVolumeLayer(int32_t, int32_t) const { return -1; }
  void SetVolumeLayer(int32_t, int32_t, int32_t) {}
  int32_t GetMasterVolume() const { return masterVolume_; }
  void SetMasterVolume(int32_t volume) { masterVolume_ = volume; }
  void SetFinishHandler(int32_t, std::function<void()>) {}
  void ClearFinishHandler(int32_t) {}

 private:
  int32_t masterVolume_ = 1000;
};

}  // namespace velmora
