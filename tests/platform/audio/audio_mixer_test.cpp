/*
 * Checks the voice mixer's sample decoding, looping, linear resampling, gain ramps, fade-out tails
 * and decibel volumes. Bytes16 and Voice build a MixerVoice over a byte vector owned by the test,
 * at the 44100 output rate. MixVoice then mixes that voice into an interleaved stereo float
 * buffer, or, given a null buffer, only moves it on.
 */
#include "platform/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace velmora::platform::audio {
namespace {

// Copies the samples' raw bytes, two per sample, in the machine's own byte order.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// The voice only points at data, so the vector must outlive it. Frames are the byte count over the
// frame size: 12 bytes of 16-bit stereo make 12 / (2 * 16 / 8) = 3 frames. The step comes from the
// source rate against the 44100 output rate.
MixerVoice Voice(const std::vector<uint8_t>& data, uint16_t bits, uint16_t channels, uint32_t rate) {
  MixerVoice voice;
  voice.data = data.data();
  voice.bitsPerSample = bits;
  voice.channels = channels;
  voice.frames = static_cast<uint32_t>(data.size() / (channels * bits / 8));
  voice.step = StepForRate(rate, 44100);
  voice.playing = true;
  return voice;
}

TEST(AudioMixerTest, SameRateFramesArriveUnchangedInEveryFormat) {
  const std::vector<uint8_t> stereo16 = Bytes16({100, -200, 32767, -32768, 0, 5});
  const std::vector<uint8_t> mono16 = Bytes16({1000, -1000, 7});
  const std::vector<uint8_t> stereo8 = {0x80, 0xFF, 0x00, 0x90};
  const std::vector<uint8_t> mono8 = {0x81, 0x7F};
  struct Case {
    const std::vector<uint8_t>* data;
    uint16_t bits;
    uint16_t channels;
    std::vector<float> expected;
  };
  // 16-bit samples scale by 1/32768. 8-bit ones are unsigned around 0x80 and scale by 1/128, so
  // 0xFF gives 127/128 and 0x00 gives -1. Mono frames come out on both channels.
  const Case cases[] = {
      {&stereo16, 16, 2, {100 / 32768.f, -200 / 32768.f, 32767 / 32768.f, -1.f, 0.f, 5 / 32768.f}},
      {&mono16,
       16,
       1,
       {1000 / 32768.f, 1000 / 32768.f, -1000 / 32768.f, -1000 / 32768.f, 7 / 32768.f, 7 / 32768.f}},
      {&stereo8, 8, 2, {0.f, 127 / 128.f, -1.f, 16 / 128.f}},
      {&mono8, 8, 1, {1 / 128.f, 1 / 128.f, -1 / 128.f, -1 / 128.f}},
  };
  for (const Case& test : cases) {
    MixerVoice voice = Voice(*test.data, test.bits, test.channels, 44100);
    // Four spare floats, two stereo frames past the voice's end, show whether anything is written
    // after it stops.
    std::vector<float> out(test.expected.size() + 4, 0.0f);
    MixVoice(voice, out.data(), static_cast<uint32_t>(out.size() / 2));
    for (size_t i = 0; i < test.expected.size(); ++i) EXPECT_FLOAT_EQ(out[i], test.expected[i]) << i;
    // Played once: it stops after its last frame and adds nothing more.
    EXPECT_FALSE(voice.playing);
    for (size_t i = test.expected.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
  }
}

TEST(AudioMixerTest, LoopingWrapsWithoutGapAndAdvanceAgreesWithMixing) {
  const std::vector<uint8_t> data = Bytes16({1, 2, 3, 4, 5});
  MixerVoice mixed = Voice(data, 16, 1, 44100);
  mixed.looping = true;
  MixerVoice advanced = mixed;
  std::vector<float> out(2 * 12, 0.0f);
  MixVoice(mixed, out.data(), 12);
  // Five frames looped over 12 output frames read 1..5, 1..5, 1, 2: frame i holds sample i % 5 + 1
  // on the left channel.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(out[2 * i] * 32768.f, static_cast<float>(i % 5 + 1)) << i;
  // A null buffer moves the copy by the same 12 frames without output; both voices must land on
  // the same position and still be playing.
  MixVoice(advanced, nullptr, 12);
  EXPECT_EQ(advanced.position, mixed.position);
  EXPECT_TRUE(advanced.playing);
}

TEST(AudioMixerTest, OtherRatesAreResampledLinearly) {
  // Half the output rate: every other output frame lies halfway between two frames.
  const std::vector<uint8_t> data = Bytes16({0, 1000, 2000, 3000});
  // At 22050 the step is half a frame, so output frame i reads source position i / 2. Odd frames
  // interpolate: frame 5 at 2.5 gives 2000 + 0.5 * 1000 = 2500.
  MixerVoice voice = Voice(data, 16, 1, 22050);
  std::vector<float> out(2 * 6, 0.0f);
  MixVoice(voice, out.data(), 6);
  const float expected[] = {0, 500, 1000, 1500, 2000, 2500};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[2 * i] * 32768.f, expected[i], 0.01f) << i;
}

TEST(AudioMixerTest, GainChangesRampInsteadOfStepping) {
  // 16384 / 32768 makes every sample 0.5, so the output shows the gain alone.
  std::vector<int16_t> ones(1000, 16384);
  const std::vector<uint8_t> data = Bytes16(ones);
  MixerVoice voice = Voice(data, 16, 1, 44100);
  SetVoiceGain(voice, 0.0f);
  std::vector<float> out(2 * 1000, 0.0f);
  MixVoice(voice, out.data(), 1000);
  // From 0.5 down to 0 over the ramp, never by more than one ramp step at a time.
  float previous = out[0];
  // The first frame still plays at the old gain of 1.
  EXPECT_NEAR(previous, 0.5f, 1e-6);
  for (uint32_t i = 1; i < 1000; ++i) {
    EXPECT_LE(std::fabs(out[2 * i] - previous), 0.5f / kRampFrames + 1e-6f) << i;
    previous = out[2 * i];
  }
  // After kRampFrames frames the ramp has reached the new gain of 0.
  EXPECT_EQ(out[2 * kRampFrames], 0.0f);
}

TEST(AudioMixerTest, FadeOutTailStartsAtTheVoiceAndEndsSilent) {
  std::vector<int16_t> ones(1000, 16384);
  const std::vector<uint8_t> data = Bytes16(ones);
  MixerVoice voice = Voice(data, 16, 1, 44100);
  std::vector<float> tail(2 * kRampFrames);
  // The tail falls in equal steps of 0.5 / kRampFrames, from 0.5 at its first frame to one step
  // above silence at its last.
  RenderFadeOut(voice, tail.data());
  EXPECT_NEAR(tail[0], 0.5f, 1e-6);
  EXPECT_NEAR(tail[2 * (kRampFrames - 1)], 0.5f / kRampFrames, 1e-5);
  EXPECT_EQ(voice.position, 0u);  // the voice itself did not move
}

TEST(AudioMixerTest, VolumesInHundredthsOfADecibel) {
  // Volumes are hundredths of a decibel. -602 is -6.02 dB, about half, and -2000 is -20 dB, a
  // tenth. -10000 must give exactly 0 rather than 10^-5.
  EXPECT_EQ(GainOfVolume(0), 1.0f);
  EXPECT_EQ(GainOfVolume(-10000), 0.0f);
  EXPECT_NEAR(GainOfVolume(-602), 0.5f, 0.001f);
  EXPECT_NEAR(GainOfVolume(-2000), 0.1f, 1e-6);
}

}  // namespace
}  // namespace velmora::platform::audio
