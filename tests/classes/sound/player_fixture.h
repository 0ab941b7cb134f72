// A sound player on the clock-driven output, stepped frame by frame with a fake clock
// while the mixed output is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "classes/sound/cdxsound.h"
#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"

namespace velmora::test {

class PlayerFixture : public ::testing::Test {
 protected:
  PlayerFixture() {
    platform::ForceAudioClock(true);
    platform::StartAudioCapture(44100 * 12);
  }
  ~PlayerFixture() override {
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }

  // Frames of `ms` milliseconds, each followed by the player's update.
  void Run(uint32_t ms, uint32_t frame = 16) {
    for (uint32_t t = 0; t < ms; t += frame) {
      clock.Advance(frame);
      player.Update();
    }
  }

  // The left channel of the recording, back in 16-bit steps.
  static std::vector<int32_t> Left(const std::vector<float>& mixed) {
    std::vector<int32_t> left;
    for (size_t i = 0; i < mixed.size(); i += 2)
      left.push_back(static_cast<int32_t>(std::lround(mixed[i] * 32768)));
    return left;
  }

  platform::ScopedFakeClock clock;
  CDxSound player;
};

}  // namespace velmora::test
