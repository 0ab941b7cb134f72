/*
 * Turns frames of 8- or 16-bit mono or stereo PCM into float stereo and steps a 32.32 fixed-point
 * position by the voice's step for each output frame. Each frame is added into the output times a
 * gain that ramps frame by frame. MixVoice picks the sample format once and MixFormat picks
 * whether to interpolate, so the loop in MixFrames holds no such branches. Advance does the same
 * bookkeeping without reading samples, and RenderFadeOut mixes a copy of a voice ramped to zero.
 */
#include "platform/audio/audio_mixer.h"

#include <cmath>
#include <cstring>

namespace velmora::platform::audio {
namespace {

struct Frame {
  float left;
  float right;
};

template <int kBits, int kChannels>
inline Frame ReadFrame(const uint8_t* data, uint32_t index) {
  // The byte offset of the frame is widened before multiplying: frame 10 of 16-bit stereo starts
  // at byte 40.
  const uint8_t* at = data + size_t{index} * (kBits / 8) * kChannels;
  Frame frame;
  if constexpr (kBits == 16) {
    int16_t left;
    std::memcpy(&left, at, 2);
    frame.left = left * (1.0f / 32768.0f);
    if constexpr (kChannels == 2) {
      int16_t right;
      std::memcpy(&right, at + 2, 2);
      frame.right = right * (1.0f / 32768.0f);
    } else {
      frame.right = frame.left;
    }
  } else {
    // Unsigned 8-bit samples centre on 128: 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
    frame.left = (int32_t{at[0]} - 128) * (1.0f / 128.0f);
    frame.right = kChannels == 2 ? (int32_t{at[1]} - 128) * (1.0f / 128.0f) : frame.left;
  }
  return frame;
}

// The gain of this frame, moving the ramp on by one.
inline float NextGain(MixerVoice& voice) {
  // The frame gets the gain from before the step, and the last step snaps to the target so that
  // float error cannot leave it short.
  const float gain = voice.gain;
  if (voice.rampLeft != 0) {
    voice.gain += voice.gainStep;
    if (--voice.rampLeft == 0) voice.gain = voice.targetGain;
  }
  return gain;
}

template <int kBits, int kChannels, bool kResample>
void MixFrames(MixerVoice& voice, float* out, uint32_t frames) {
  const uint64_t end = uint64_t{voice.frames} << 32;
  uint64_t position = voice.position;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t index = static_cast<uint32_t>(position >> 32);
    Frame frame = ReadFrame<kBits, kChannels>(voice.data, index);
    if constexpr (kResample) {
      const uint32_t fraction = static_cast<uint32_t>(position);
      if (fraction != 0) {
        uint32_t nextIndex = index + 1;
        // Past the end a loop goes on at its start; a sound played once holds its last
        // frame rather than dropping to silence within one sample.
        if (nextIndex >= voice.frames) nextIndex = voice.looping ? 0 : index;
        const Frame next = ReadFrame<kBits, kChannels>(voice.data, nextIndex);
        // The low 32 bits are the fraction past the frame: 0x80000000 weighs 0.5, halfway to the
        // next frame.
        const float weight = static_cast<float>(fraction) * (1.0f / 4294967296.0f);
        frame.left += (next.left - frame.left) * weight;
        frame.right += (next.right - frame.right) * weight;
      }
    }
    const float gain = NextGain(voice);
    out[2 * i] += frame.left * gain;
    out[2 * i + 1] += frame.right * gain;
    position += voice.step;
    if (position >= end) {
      if (!voice.looping) {
        voice.playing = false;
        position = 0;
        break;
      }
      // A step above one frame can pass the end by more than a frame, and the modulo keeps that
      // overshoot.
      position %= end;
    }
  }
  voice.position = position;
}

template <int kBits, int kChannels>
void MixFormat(MixerVoice& voice, float* out, uint32_t frames) {
  // With exactly one buffer frame per output frame the fraction never changes, so the
  // interpolation is left out.
  if (voice.step == kFrameOne) {
    MixFrames<kBits, kChannels, false>(voice, out, frames);
  } else {
    MixFrames<kBits, kChannels, true>(voice, out, frames);
  }
}

void Advance(MixerVoice& voice, uint32_t frames) {
  if (frames >= voice.rampLeft) {
    voice.gain = voice.targetGain;
    voice.rampLeft = 0;
  } else {
    voice.gain += voice.gainStep * static_cast<float>(frames);
    voice.rampLeft -= frames;
  }
  const uint64_t end = uint64_t{voice.frames} << 32;
  // A 32.32 step times a frame count can pass 64 bits.
  const unsigned __int128 moved = static_cast<unsigned __int128>(voice.step) * frames;
  const unsigned __int128 target = voice.position + moved;
  if (target < end) {
    voice.position = static_cast<uint64_t>(target);
  } else if (voice.looping) {
    voice.position = static_cast<uint64_t>(target % end);
  } else {
    voice.playing = false;
    voice.position = 0;
  }
}

}  // namespace

uint64_t StepForRate(uint32_t bufferRate, uint32_t outputRate) {
  if (outputRate == 0) return kFrameOne;
  // A 22050 Hz buffer on 44100 Hz output steps 2^31, half a frame; a zero output rate falls back
  // to one frame rather than dividing by zero.
  return (uint64_t{bufferRate} << 32) / outputRate;
}

float GainOfVolume(int32_t hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= -10000) return 0.0f;
  if (hundredthsOfDecibel >= 0) return 1.0f;
  // Hundredths of a decibel are taken as amplitude: -600 gives 10^-0.3, about 0.5.
  return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

void SetVoiceGain(MixerVoice& voice, float gain) {
  voice.targetGain = gain;
  if (!voice.playing || voice.gain == gain) {
    voice.gain = gain;
    voice.rampLeft = 0;
    voice.gainStep = 0.0f;
    return;
  }
  voice.rampLeft = kRampFrames;
  voice.gainStep = (gain - voice.gain) / static_cast<float>(kRampFrames);
}

void MixVoice(MixerVoice& voice, float* out, uint32_t frames) {
  if (!voice.playing || voice.frames == 0 || frames == 0) return;
  if (!out) {
    Advance(voice, frames);
    return;
  }
  const bool wide = voice.bitsPerSample == 16;
  if (voice.channels == 2) {
    wide ? MixFormat<16, 2>(voice, out, frames) : MixFormat<8, 2>(voice, out, frames);
  } else {
    wide ? MixFormat<16, 1>(voice, out, frames) : MixFormat<8, 1>(voice, out, frames);
  }
}

void RenderFadeOut(const MixerVoice& voice, float* out) {
  // The output is zeroed first because MixVoice adds; frames past the end of a voice played once
  // stay silent.
  std::memset(out, 0, sizeof(float) * 2 * kRampFrames);
  MixerVoice tail = voice;
  tail.targetGain = 0.0f;
  tail.rampLeft = kRampFrames;
  tail.gainStep = -tail.gain / static_cast<float>(kRampFrames);
  MixVoice(tail, out, kRampFrames);
}

}  // namespace velmora::platform::audio
