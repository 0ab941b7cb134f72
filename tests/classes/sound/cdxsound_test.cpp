/*
 * Drives the sound player against a clock-driven capture of the mixed output, checking levels,
 * refills, loops, endings, read errors and the volume mapping. Each test opens a sound on the
 * fixture's player, plays it and advances time. It then takes the captured samples and compares
 * their left channel frame by frame with the source. Taking the capture once before playing
 * discards what earlier steps left in it, so the later take holds only the part under test. The
 * durations rely on a half of the player's buffer holding one second of frames at the sound's
 * rate.
 */
#include "classes/sound/cdxsound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/classes/sound/fake_sound.h"
#include "tests/classes/sound/player_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using test::FakeSound;

class CDxSoundTest : public test::PlayerFixture {
 protected:
  // Wraps interleaved 16-bit samples as a fake sound with the given channel count; the rate
  // defaults to 44100, so one second is 44100 frames.
  static std::shared_ptr<FakeSound> Samples(const std::vector<int16_t>& samples, uint16_t channels,
                                            uint32_t rate = 44100) {
    return std::make_shared<FakeSound>(test::Pcm16(samples), rate, 16, channels);
  }

  // Mean square of the left channel from interleaved index from on, in decibels: stepping by two
  // skips the right samples. A sine of amplitude 0.5 has a mean square of 0.125, and 10 *
  // log10(0.125) gives -9.03.
  static double LevelInDecibels(const std::vector<float>& mixed, size_t from) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = from; i < mixed.size(); i += 2, ++count) sum += double{mixed[i]} * mixed[i];
    return 10.0 * std::log10(sum / count);
  }

  // Counts calls of the finish handler the tests install.
  int finished = 0;
};

TEST_F(CDxSoundTest, ASineAtAVolumeHasTheExpectedLevel) {
  // Full scale / 2 is -9.03 dB; the volumes take off 20 * log10(volume / 1000).
  const std::vector<int16_t> sine = test::Sine(44100, 2, 44100, 441.0, 0.5);
  // 500 takes off 20 * log10(0.5) = -6.02 dB, giving -15.05; 1 takes off 60 dB, giving -69.03.
  // Each round reopens the player on the same samples.
  for (auto [volume, level] : {std::pair{1000, -9.03}, {500, -15.05}, {100, -29.03}, {1, -69.03}}) {
    ASSERT_FALSE(player.Open(Samples(sine, 2), true));
    player.SetVolume(volume);
    ASSERT_FALSE(player.Play(true));
    platform::TakeAudioCapture();
    Run(500);
    // Starting at interleaved index 2000 leaves out the first 1000 frames of the capture.
    EXPECT_NEAR(LevelInDecibels(platform::TakeAudioCapture(), 2 * 1000), level, 0.05) << volume;
  }
}

TEST_F(CDxSoundTest, StreamingRefillsGiveTheWholeSignalWithoutGapsOrRepeatsAndEndOnce) {
  // 4.5 seconds, not a multiple of the half: the last data ends inside a half.
  const std::vector<int16_t> signal = test::Counting(198450, 2);
  ASSERT_FALSE(player.Open(Samples(signal, 2), false));
  player.SetFinishHandler([this] { ++finished; });
  ASSERT_FALSE(player.Play(false));
  uint32_t endedAt = 0;
  // Steps of 16 ms with an Update after each; endedAt keeps the first step at which the handler
  // had run.
  for (uint32_t t = 16; t <= 7000; t += 16) {
    clock.Advance(16);
    player.Update();
    if (finished && !endedAt) endedAt = t;
  }
  EXPECT_EQ(finished, 1);
  // Stopped by the first update after playback has left the half with the last data.
  EXPECT_GT(endedAt, 5000u);
  // The last data lies in the half from 4 s to 5 s, and the end may be seen up to two steps after
  // 5000 ms.
  EXPECT_LE(endedAt, 5000u + 2 * 16);
  EXPECT_EQ(player.GetState(), 0);

  const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
  ASSERT_GE(left.size(), 198450u);
  for (size_t i = 0; i < 198450; ++i) ASSERT_EQ(left[i], signal[2 * i]) << "frame " << i;
  // Past the signal the capture holds only silence, so nothing left in the buffer is played again.
  for (size_t i = 198450; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << "frame " << i;
}

TEST_F(CDxSoundTest, LoopsWrapSeamlesslyStreamedOrWhole) {
  // 1000 frames: far shorter than a half, so a refill repeats it within the half.
  const std::vector<int16_t> signal = test::Counting(1000, 2);
  // The streamed and the whole path must give the same wrapped output.
  for (bool whole : {false, true}) {
    ASSERT_FALSE(player.Open(Samples(signal, 2), whole));
    platform::TakeAudioCapture();
    ASSERT_FALSE(player.Play(true));
    EXPECT_EQ(player.GetState(), 2);
    Run(3000);
    const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
    ASSERT_GE(left.size(), 44100u * 3 - 100);
    // Frame i of the capture must be frame i % 1000 of the signal, so each wrap joins without a
    // gap.
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], signal[2 * (i % 1000)]) << whole << " " << i;
    player.Stop();
  }
}

TEST_F(CDxSoundTest, ALoopOfOneFrameIsReadOnceAndPlaysFromItsKeptSamples) {
  // One frame at 384 kHz: the halves hold 384000 rounds of it.
  const std::vector<int16_t> frame = {1234, -4321};
  // At 384000 Hz a half is 384000 repeats of the one frame, the largest fill tried.
  for (uint32_t rate : {44100u, 384000u}) {
    for (bool whole : {false, true}) {
      SCOPED_TRACE(std::to_string(rate) + (whole ? " whole" : " streamed"));
      auto sound = Samples(frame, 2, rate);
      ASSERT_FALSE(player.Open(sound, whole));
      platform::TakeAudioCapture();
      ASSERT_FALSE(player.Play(true));
      EXPECT_EQ(player.GetState(), 2);
      // The play's own pass, and the loop part's pass, kept as it is read.
      EXPECT_LE(sound->rewinds, 2u);
      EXPECT_LE(sound->reads, 3u);
      // Counts taken after Play: the 3 seconds played below must add no reads or rewinds, since
      // the loop plays from the kept samples.
      const size_t reads = sound->reads, rewinds = sound->rewinds;
      Run(3000);
      EXPECT_EQ(sound->reads, reads);
      EXPECT_EQ(sound->rewinds, rewinds);
      const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
      ASSERT_GE(left.size(), 44100u * 3 - 100);
      // The single frame repeated: every left sample equals 1234.
      for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], frame[0]) << i;
      player.Stop();
    }
  }
}

TEST_F(CDxSoundTest, ALoopLongerThanAHalfIsRewoundOnceAHalfWithoutAGap) {
  // 1.5 halves: refills alternate between one end and none.
  const std::vector<int16_t> signal = test::Counting(66150, 2);
  auto sound = Samples(signal, 2);
  ASSERT_FALSE(player.Open(sound, false));
  platform::TakeAudioCapture();
  ASSERT_FALSE(player.Play(true));
  // Each Run(1000) covers one half, and a refill may rewind the sound at most once.
  for (int half = 0; half < 6; ++half) {
    const size_t rewinds = sound->rewinds;
    Run(1000);
    EXPECT_LE(sound->rewinds, rewinds + 1) << half;
  }
  const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
  ASSERT_GE(left.size(), 44100u * 6 - 100);
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], signal[2 * (i % 66150)]) << i;
}

TEST_F(CDxSoundTest, TheRoundsOfALoopGiveWayToARequestToEnd) {
  bool ending = true;
  // The constructor's predicate answers whether playback should end; it is true from the start
  // here, so looping stops after one pass.
  CDxSound stopping([&ending] { return ending; });
  auto sound = Samples({500, 500}, 2);
  ASSERT_FALSE(stopping.Open(sound, false));
  platform::TakeAudioCapture();
  ASSERT_FALSE(stopping.Play(true));
  // The play's pass and nothing more: no round after the end.
  EXPECT_EQ(sound->rewinds, 1u);
  EXPECT_EQ(sound->reads, 1u);
  // 100 ms is 4410 frames at 44100 Hz, enough for the 4000 checked below.
  clock.Advance(100);
  const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
  ASSERT_GE(left.size(), 4000u);
  EXPECT_EQ(left[0], 500);
  // Only the first frame carries the sample; everything after it is silence.
  for (size_t i = 1; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
}

TEST_F(CDxSoundTest, AWholeSoundPlayedOnceEndsOnTheFrameAfterItsLastSample) {
  // 22050 frames is 500 ms at 44100 Hz.
  ASSERT_FALSE(player.Open(Samples(test::Counting(22050, 2), 2), true));
  player.SetFinishHandler([this] { ++finished; });
  ASSERT_FALSE(player.Play(false));
  // At 496 ms the last sample has not played. The 16 ms step to 512 ms is the first past 500 ms,
  // and there the handler runs; the further second shows it runs only once.
  Run(496);
  EXPECT_EQ(finished, 0);
  Run(16);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(player.GetState(), 0);
  Run(1000);
  EXPECT_EQ(finished, 1);
}

TEST_F(CDxSoundTest, AShortStreamedSoundEndsOnTheSecondRefill) {
  // Shorter than one half: Play pads the first half; the first refill writes a silent
  // second half, the second refill ends it.
  ASSERT_FALSE(player.Open(Samples(test::Counting(4410, 2), 2), false));
  player.SetFinishHandler([this] { ++finished; });
  ASSERT_FALSE(player.Play(false));
  // 4410 frames is 0.1 s, a tenth of a half; the end falls between 992 ms and 1024 ms.
  Run(992);
  EXPECT_EQ(finished, 0);
  Run(32);
  EXPECT_EQ(finished, 1);
}

TEST_F(CDxSoundTest, AReadErrorStopsInsteadOfPlayingWhatTheBufferHeld) {
  auto sound = Samples(test::Counting(44100 * 4, 2), 2);
  // Reads fail from byte 264600 on, which at 4 bytes per stereo 16-bit frame is frame 66150, 1.5
  // seconds in.
  sound->FailFrom(44100 * 4 * 3 / 2);
  ASSERT_FALSE(player.Open(sound, false));
  player.SetFinishHandler([this] { ++finished; });
  ASSERT_FALSE(player.Play(true));
  Run(4000);
  EXPECT_EQ(player.GetState(), 0);
  EXPECT_EQ(finished, 1);
  const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
  // Played up to where the data failed, then silence (after the stop's short fade).
  for (size_t i = 0; i < 44100 * 3 / 2; ++i) ASSERT_EQ(left[i], (i * 7) & 0xFFFF ? int16_t(i * 7) : 0) << i;
  // Silence is checked from 3 s plus 441 frames (10 ms) on; the span from 1.5 s up to there is not
  // checked.
  for (size_t i = 44100 * 3 + 441; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
}

TEST_F(CDxSoundTest, ALongSoundAskedToSitWholeIsStreamed) {
  auto sound = Samples(test::Counting(44100 * 30, 2), 2);
  // 30 seconds of stereo 16-bit data is over the limit for holding a sound whole.
  ASSERT_GT(sound->GetSize(), CDxSound::kWholeLimit);
  ASSERT_FALSE(player.Open(sound, true));
  ASSERT_FALSE(player.Play(false));
  // Play read exactly 44100 * 4 bytes, one second of stereo 16-bit frames, so the sound is
  // streamed a half at a time.
  EXPECT_EQ(sound->bytesRead, 44100u * 4);
}

TEST_F(CDxSoundTest, EightBitSoundsArePaddedWithTheirOwnSilence) {
  // 8-bit samples are unsigned with silence at 128, so each byte here plays as 0.5 and the padding
  // past the 441 bytes plays as 0.0.
  ASSERT_FALSE(player.Open(std::make_shared<FakeSound>(std::string(441, '\xC0'), 44100, 8, 1), false));
  ASSERT_FALSE(player.Play(false));
  Run(100);
  const std::vector<float> mixed = platform::TakeAudioCapture();
  // Index 2 * n is the left sample of frame n: frame 440 is the last of the data and frame 441 the
  // first of the padding.
  EXPECT_EQ(mixed[0], 0.5f);
  EXPECT_EQ(mixed[2 * 440], 0.5f);
  EXPECT_EQ(mixed[2 * 441], 0.0f);
  EXPECT_EQ(mixed[2 * 3000], 0.0f);
}

TEST_F(CDxSoundTest, PlayWhilePlayingStartsAgainFromTheBeginning) {
  const std::vector<int16_t> signal = test::Counting(44100 * 3, 2);
  ASSERT_FALSE(player.Open(Samples(signal, 2), false));
  ASSERT_FALSE(player.Play(false));
  // The restart comes 320 ms in.
  Run(320);
  platform::TakeAudioCapture();
  ASSERT_FALSE(player.Play(false));
  Run(160);
  // After the restart, frame i of the capture must be frame i of the signal, counted from its
  // start.
  const std::vector<int32_t> left = Left(platform::TakeAudioCapture());
  // The restart begins after the old sound's short fade-out tail, which adds to it.
  for (size_t i = 300; i < 6000; ++i) ASSERT_EQ(left[i], signal[2 * i]) << i;
}

TEST_F(CDxSoundTest, VolumesBecomeHundredthsOfADecibel) {
  // Stored volumes are clamped to 0..1000. Attenuation is 2000 * log10(volume / 1000) hundredths
  // of a decibel, so 500 gives -602 and 100 gives -2000. 999 gives 0, the fraction below a
  // hundredth dropped, and 0 or less takes the floor of -10000.
  for (auto [volume, stored, attenuation] : {std::tuple{1000, 1000, 0},
                                             {2000, 1000, 0},
                                             {999, 999, 0},
                                             {500, 500, -602},
                                             {100, 100, -2000},
                                             {1, 1, -6000},
                                             {0, 0, -10000},
                                             {-5, 0, -10000}}) {
    player.SetVolume(volume);
    EXPECT_EQ(player.GetVolume(), stored);
    EXPECT_EQ(CDxSound::AttenuationOf(volume), attenuation) << volume;
  }
}

TEST_F(CDxSoundTest, APlayerWithoutASoundOrWithAnUnplayableOneFails) {
  // Play without an opened sound fails; Open and Play return true on failure.
  EXPECT_TRUE(player.Play(false));
  // 24-bit samples cannot be opened, and Play then still fails.
  EXPECT_TRUE(player.Open(std::make_shared<FakeSound>(std::string(600, '\0'), 44100, 24, 2), false));
  EXPECT_TRUE(player.Play(false));
  // An empty sound fails to open whole but opens streamed, though Play still refuses it and the
  // state stays 0.
  EXPECT_TRUE(player.Open(std::make_shared<FakeSound>(std::string(), 44100, 16, 2), true));
  EXPECT_FALSE(player.Open(std::make_shared<FakeSound>(std::string(), 44100, 16, 2), false));
  EXPECT_TRUE(player.Play(false));
  EXPECT_EQ(player.GetState(), 0);
}

// The output stays open from the first player the factory makes for as long as the
// factory lives: each sound played alone would otherwise open it again, tens of
// milliseconds each time.
TEST(CDxSoundFactoryTest, TheOutputStaysOpenBetweenSoundsWhileTheFactoryLives) {
  // Switched on for this test and off again at its end.
  platform::ForceAudioClock(true);
  std::weak_ptr<platform::AudioDevice> output;
  {
    CDxSoundFactory factory;
    for (int i = 0; i < 3; ++i) {
      std::shared_ptr<ISoundPlayer> player = factory.Create();
      ASSERT_FALSE(player->Open(std::make_shared<FakeSound>(test::Pcm16({1, 2, 3, 4}), 44100, 16, 1), true));
      ASSERT_FALSE(player->Play(false));
      // Each round's device must be the one kept from the round before, so the output was not
      // reopened.
      const std::shared_ptr<platform::AudioDevice> device = platform::OpenAudioDevice();
      if (i > 0) {
        EXPECT_EQ(device, output.lock()) << i;
      }
      output = device;
      // Closing the player does not release the output while the factory lives.
      player->Close();
    }
    EXPECT_FALSE(output.expired());
  }
  // Once the factory is destroyed, nothing keeps the device alive.
  EXPECT_TRUE(output.expired());
  platform::ForceAudioClock(false);
}

}  // namespace
}  // namespace velmora
