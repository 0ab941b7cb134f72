#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio/audio_mixer.h"
#include "platform/clock/clock.h"

namespace velmora::platform {
namespace {

const AudioFormat kStereo16{44100, 16, 2};

// A device on the fake clock, recording what it mixes.
class ClockDeviceTest : public ::testing::Test {
 protected:
  ClockDeviceTest() {
    ForceAudioClock(true);
    device = OpenAudioDevice();
    StartAudioCapture(44100 * 4);
  }
  ~ClockDeviceTest() override {
    StopAudioCapture();
    ForceAudioClock(false);
  }

  // Fills the whole buffer with 16-bit frames of the value.
  static void Fill(AudioBuffer& buffer, int16_t value) {
    AudioRegion region;
    ASSERT_FALSE(buffer.Lock(0, buffer.GetSize(), region));
    for (uint32_t i = 0; i < region.firstBytes / 2; ++i) std::memcpy(region.first + 2 * i, &value, 2);
    ASSERT_FALSE(buffer.Unlock(region));
  }

  ScopedFakeClock clock;
  std::shared_ptr<AudioDevice> device;
};

TEST_F(ClockDeviceTest, ABufferPlayedOnceRunsOnTheClockAndEnds) {
  ASSERT_TRUE(device->IsClockDriven());
  // 100 ms of sound.
  std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 4410 * 4);
  ASSERT_TRUE(buffer);
  Fill(*buffer, 1000);
  ASSERT_FALSE(buffer->Play(false));
  uint32_t status = 0;
  ASSERT_FALSE(buffer->GetStatus(status));
  EXPECT_EQ(status, kAudioStatusPlaying);

  clock.Advance(50);
  uint32_t play = 0, write = 0;
  ASSERT_FALSE(buffer->GetCurrentPosition(play, write));
  EXPECT_EQ(play, 2205u * 4);
  EXPECT_GT(write, play);

  clock.Advance(60);
  ASSERT_FALSE(buffer->GetStatus(status));
  EXPECT_EQ(status, 0u);
  const std::vector<float> mixed = TakeAudioCapture();
  ASSERT_EQ(mixed.size(), 2u * 4851);
  EXPECT_FLOAT_EQ(mixed[0], 1000 / 32768.f);
  EXPECT_FLOAT_EQ(mixed[2 * 4409 + 1], 1000 / 32768.f);
  EXPECT_EQ(mixed[2 * 4410], 0.0f);
}

TEST_F(ClockDeviceTest, LoopingSetsItsStatusBitAndWraps) {
  std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 441 * 4);
  ASSERT_FALSE(buffer->Play(true));
  clock.Advance(25);  // 1102 frames: two and a half turns
  uint32_t status = 0, play = 0, write = 0;
  ASSERT_FALSE(buffer->GetStatus(status));
  EXPECT_EQ(status, kAudioStatusPlaying | kAudioStatusLooping);
  ASSERT_FALSE(buffer->GetCurrentPosition(play, write));
  EXPECT_EQ(play, (1102u % 441) * 4);
}

TEST_F(ClockDeviceTest, StopAndReleaseFadeOutInsteadOfCutting) {
  for (bool release : {false, true}) {
    std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 44100 * 4);
    Fill(*buffer, 16384);
    ASSERT_FALSE(buffer->Play(true));
    clock.Advance(10);
    TakeAudioCapture();
    if (release) {
      buffer.reset();
    } else {
      ASSERT_FALSE(buffer->Stop());
    }
    clock.Advance(20);
    const std::vector<float> mixed = TakeAudioCapture();
    ASSERT_GE(mixed.size(), 2u * audio::kRampFrames);
    float previous = 0.5f;
    for (size_t i = 0; i < mixed.size(); i += 2) {
      EXPECT_LE(std::fabs(mixed[i] - previous), 0.01f) << "release " << release << " frame " << i / 2;
      previous = mixed[i];
    }
    EXPECT_EQ(mixed.back(), 0.0f);
  }
}

TEST_F(ClockDeviceTest, VolumeChangesRampToTheirLevel) {
  std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 44100 * 4);
  Fill(*buffer, 16384);
  ASSERT_FALSE(buffer->Play(true));
  ASSERT_FALSE(buffer->SetVolume(-602));
  EXPECT_EQ(buffer->GetVolume(), -602);
  clock.Advance(20);
  const std::vector<float> mixed = TakeAudioCapture();
  EXPECT_NEAR(mixed[0], 0.5f, 1e-3);
  EXPECT_NEAR(mixed[mixed.size() - 2], 0.25f, 1e-3);
  EXPECT_FALSE(buffer->SetVolume(-20000));
  EXPECT_EQ(buffer->GetVolume(), kAudioVolumeMin);
}

TEST_F(ClockDeviceTest, LocksWrapAndRefuseWhatLiesOutside) {
  std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 400);
  AudioRegion region;
  ASSERT_FALSE(buffer->Lock(300, 200, region));
  EXPECT_EQ(region.firstBytes, 100u);
  EXPECT_EQ(region.secondBytes, 100u);
  EXPECT_FALSE(buffer->Unlock(region));
  EXPECT_TRUE(buffer->Lock(400, 4, region));
  EXPECT_TRUE(buffer->Lock(0, 401, region));
  EXPECT_TRUE(buffer->SetCurrentPosition(404));
}

TEST_F(ClockDeviceTest, BuffersOfUnplayableFormatsAreRefused) {
  EXPECT_FALSE(device->CreateBuffer({44100, 24, 2}, 600));
  EXPECT_FALSE(device->CreateBuffer({44100, 16, 3}, 600));
  EXPECT_FALSE(device->CreateBuffer({0, 16, 2}, 600));
  EXPECT_FALSE(device->CreateBuffer(kStereo16, 0));
  EXPECT_FALSE(device->CreateBuffer(kStereo16, kAudioBufferMaxBytes + 1));
  EXPECT_TRUE(device->SetPrimaryFormat({22050, 4, 1}));
  EXPECT_FALSE(device->SetPrimaryFormat({22050, 8, 1}));
}

TEST(AudioDeviceTest, OneDeviceIsSharedUntilItsLastHolderLetsGo) {
  ScopedFakeClock clock;
  ForceAudioClock(true);
  std::shared_ptr<AudioDevice> first = OpenAudioDevice();
  std::shared_ptr<AudioDevice> second = OpenAudioDevice();
  EXPECT_EQ(first, second);
  std::weak_ptr<AudioDevice> watch = first;
  std::unique_ptr<AudioBuffer> buffer = first->CreateBuffer(kStereo16, 64);
  first.reset();
  second.reset();
  EXPECT_FALSE(watch.expired());  // the buffer holds it
  buffer.reset();
  EXPECT_TRUE(watch.expired());
  ForceAudioClock(false);
}

// The SDL device (the dummy driver in the test environment) moves the cursor by itself.
TEST(AudioDeviceTest, TheSoundDeviceMixesOnItsOwnThread) {
  std::shared_ptr<AudioDevice> device = OpenAudioDevice();
  if (device->IsClockDriven()) GTEST_SKIP() << "no SDL audio device here";
  // Room for half a minute of output: the device mixes silence until the buffer plays.
  StartAudioCapture(44100 * 30);
  std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 4410 * 4);
  AudioRegion region;
  ASSERT_FALSE(buffer->Lock(0, buffer->GetSize(), region));
  std::memset(region.first, 0x10, region.firstBytes);
  ASSERT_FALSE(buffer->Unlock(region));
  ASSERT_FALSE(buffer->Play(false));
  uint32_t status = kAudioStatusPlaying;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (status != 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(buffer->GetStatus(status));
  }
  EXPECT_EQ(status, 0u);
  const std::vector<float> mixed = TakeAudioCapture();
  size_t loud = 0;
  for (float sample : mixed) loud += sample != 0.0f;
  EXPECT_EQ(loud, 2u * 4410);
  StopAudioCapture();
}

// A program that ends through exit() while its sound plays (as Xlib ends it when the
// display goes, or a script's os.exit): the device stops before the output it mixes
// from is destroyed. The pause after the static objects are gone gives the device's
// thread time to mix from freed memory, which the address sanitizer would report.
TEST(AudioDeviceDeathTest, EndingThroughExitWhileSoundPlaysStopsTheDeviceFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Registered before the output exists, so that it runs after the output went.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        std::shared_ptr<AudioDevice> device = OpenAudioDevice();
        if (device->IsClockDriven()) std::exit(0);  // no SDL audio device here: no thread
        std::unique_ptr<AudioBuffer> buffer = device->CreateBuffer(kStereo16, 44100 * 4);
        buffer->Play(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora::platform
