// The mixing core of the sound output, apart from SDL: one voice per buffer, added into
// interleaved stereo float output with its gain, resampled linearly when its rate is
// not the output's, and ramped so that a gain change never steps.
//
// Nothing here locks or allocates; the output (audio_output.cpp) calls it under its
// lock, from SDL's callback or from the clock.
#pragma once

#include <cstdint>

namespace velmora::platform::audio {

// Positions are frames in 32.32 fixed point.
constexpr uint64_t kFrameOne = uint64_t{1} << 32;

struct MixerVoice {
  // Fixed when the buffer is made.
  const uint8_t* data = nullptr;
  uint32_t frames = 0;
  uint16_t bitsPerSample = 16;
  uint16_t channels = 2;
  uint64_t step = kFrameOne;  // buffer frames per output frame

  // Changed by the game thread under the output's lock, and by the mixer.
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;
  float gain = 1.0f;
  float targetGain = 1.0f;
  float gainStep = 0.0f;
  uint32_t rampLeft = 0;
};

// The output frames over which a gain change, a stop or a release fades (5 ms).
constexpr uint32_t kRampFrames = 220;

// The step of a buffer rate against the output rate.
uint64_t StepForRate(uint32_t bufferRate, uint32_t outputRate);

// The linear gain of a volume in hundredths of a decibel; 0 at -10000 and below.
float GainOfVolume(int32_t hundredthsOfDecibel);

// Moves the voice's gain to `gain`: at once when it is silent or not playing, else
// over kRampFrames.
void SetVoiceGain(MixerVoice& voice, float gain);

// Adds `frames` output frames of the voice into `out` (two floats per frame) and
// advances it; with `out` null it only advances. A voice played once stops at its
// end (playing false, position 0); a looping one wraps.
void MixVoice(MixerVoice& voice, float* out, uint32_t frames);

// The next kRampFrames of the voice, fading from its gain to silence, written (not
// added) into `out`; the voice itself is left as it was.
void RenderFadeOut(const MixerVoice& voice, float* out);

}  // namespace velmora::platform::audio
