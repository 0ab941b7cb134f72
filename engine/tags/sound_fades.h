// The fades of the music and sound-effect tags: tweens of volume layer 0 of a handle.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class CSoundManager;
class CScriptBlock;
class CVelmora;

// Easing curves of the fades.
constexpr int32_t kFadeInEase = 19;   // easein_sine
constexpr int32_t kFadeOutEase = 20;  // easeout_sine
constexpr int32_t kVolumeChangeEase = 0;

// Registers a fade of the handle's volume from `from` to `to` over `time` ms and
// returns its tween id; `onFinish` (may be empty) runs when it ends. The manager must
// outlive the tween: the engine aborts its fades before it replaces its managers.
int32_t StartSoundFade(CSoundManager& manager, uint32_t handle, int32_t from, int32_t to, int32_t time,
                       int32_t ease, std::function<void()> onFinish);

// The message for a file that no loader or player could open, telling a Vorbis file
// whose setup passed the bounds apart, and a sound past the bounds of a load from
// elsewhere (true for that one).
bool LogUnplayable(CVelmora& engine, const CScriptBlock& block);

}  // namespace velmora
