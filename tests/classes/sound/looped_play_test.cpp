// Ordinary sounds loop as they always did: music and a short effect, Ogg Vorbis and
// WAVE, an intro and its loop part, and a chained Ogg file, each played looped from
// real files through the player and compared sample by sample with its own samples
// repeated: no gap, no repeat and no click at the loop point.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classes/sound/cvorbis.h"
#include "classes/sound/cwave.h"
#include "tests/classes/sound/player_fixture.h"
#include "tests/classes/sound/sound_test_folder.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

constexpr uint32_t kRate = 44100;

// The left channel of interleaved 16-bit stereo bytes.
std::vector<int32_t> LeftOf(const std::string& pcm) {
  std::vector<int32_t> left;
  for (size_t at = 0; at + 4 <= pcm.size(); at += 4) {
    int16_t sample;
    std::memcpy(&sample, pcm.data() + at, 2);
    left.push_back(sample);
  }
  return left;
}

// Two tones that change over the sound: a repeat or a skip shows.
std::vector<int16_t> Tones(uint32_t frames, double low) {
  std::vector<int16_t> samples = test::Sine(frames, 2, kRate, low, 0.3);
  const std::vector<int16_t> sweep = test::Counting(frames, 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(samples[i] + sweep[i] / 8);
  return samples;
}

struct LoopedFile {
  const char* what;
  // The file played (an intro's loop part lies beside it), and its kind.
  std::string name;
  bool vorbis;
  // What plays once, then what loops, as interleaved 16-bit stereo.
  std::string intro;
  std::string loop;
};

class LoopedPlayTest : public test::PlayerFixture {
 protected:
  // A WAVE file of `samples` as `name`; its PCM bytes.
  std::string WriteWave(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string pcm = test::Pcm16(samples);
    files.Write(name, test::Wave(2, kRate, 16, pcm));
    return pcm;
  }
  // An Ogg Vorbis file of `samples` as `name`; its samples as vorbisfile decodes them.
  std::string WriteVorbis(const std::string& name, const std::vector<int16_t>& samples, uint32_t serial = 0) {
    std::string file = test::EncodeVorbis(samples, 2, kRate);
    if (serial != 0) file = test::WithStreamSerial(file, serial);
    files.Write(name, file);
    return test::DecodeVorbis(file);
  }

  std::vector<LoopedFile> Files() {
    std::vector<LoopedFile> looped;
    // Music is longer than a half-buffer (a second), an effect shorter.
    looped.push_back(
        {"music, Ogg", "music.ogg", true, "", WriteVorbis("music.ogg", Tones(kRate * 5 / 2, 220))});
    looped.push_back(
        {"effect, Ogg", "effect.ogg", true, "", WriteVorbis("effect.ogg", Tones(kRate / 4, 880))});
    looped.push_back(
        {"music, WAVE", "music.wav", false, "", WriteWave("music.wav", Tones(kRate * 5 / 2, 330))});
    looped.push_back(
        {"effect, WAVE", "effect.wav", false, "", WriteWave("effect.wav", Tones(kRate / 4, 660))});
    looped.push_back({"intro and loop, Ogg", "theme_a.ogg", true,
                      WriteVorbis("theme_a.ogg", Tones(kRate * 7 / 10, 440)),
                      WriteVorbis("theme_b.ogg", Tones(kRate * 13 / 10, 550))});
    looped.push_back({"intro and loop, WAVE", "song_a.wav", false,
                      WriteWave("song_a.wav", Tones(kRate * 3 / 10, 440)),
                      WriteWave("song_b.wav", Tones(kRate / 5, 550))});
    // Links with serial numbers of their own, as chained files are written.
    std::string chain, chained;
    for (uint32_t link = 1; link <= 3; ++link) {
      const std::vector<int16_t> tones = Tones(kRate / 2, 200.0 * link);
      chained += WriteVorbis("link.ogg", tones, link);
      chain += test::WithStreamSerial(test::EncodeVorbis(tones, 2, kRate), link);
    }
    files.Write("chained.ogg", chain);
    looped.push_back({"chained Ogg of three links", "chained.ogg", true, "", chained});
    return looped;
  }

  test::SoundFolder files;
};

TEST_F(LoopedPlayTest, PlaysTheIntroOnceThenTheLoopPartAgainAndAgain) {
  for (const LoopedFile& file : Files()) {
    SCOPED_TRACE(file.what);
    std::shared_ptr<ISound> sound;
    if (file.vorbis) {
      sound = std::make_shared<CVorbis>();
    } else {
      sound = std::make_shared<CWave>();
    }
    ASSERT_FALSE(sound->Open(files.Open(file.name)));
    ASSERT_FALSE(player.Open(sound, false));
    platform::TakeAudioCapture();
    ASSERT_FALSE(player.Play(true));
    Run(6000);
    EXPECT_EQ(player.GetState(), 2);
    const std::vector<int32_t> played = Left(platform::TakeAudioCapture());
    const std::vector<int32_t> intro = LeftOf(file.intro);
    const std::vector<int32_t> loop = LeftOf(file.loop);
    ASSERT_FALSE(loop.empty());
    ASSERT_GE(played.size(), kRate * 6 - 100);
    for (size_t i = 0; i < played.size(); ++i) {
      const int32_t expected = i < intro.size() ? intro[i] : loop[(i - intro.size()) % loop.size()];
      ASSERT_EQ(played[i], expected) << "frame " << i;
    }
    player.Close();
  }
}

}  // namespace
}  // namespace velmora
