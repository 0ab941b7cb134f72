// Scenario tests of sounds of one sample played looped, as a game's own files or as
// files that a save from elsewhere names: the real program plays them looped, the
// game goes on with its waits, and a request to end the program is heard while they
// play.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

struct OneSample {
  const char* what;
  std::string name;
  std::string bytes;
};

std::vector<OneSample> OneSampleSounds() {
  test::SilentVorbis high;
  high.rate = 384000;
  high.samples = 1;
  high.lengthBits = 4;
  // A codebook at the bound makes the decoder's tables cost milliseconds.
  test::SilentVorbis costly;
  costly.rate = 44100;
  costly.samples = 1;
  costly.lengthBits = 17;
  return {{"Ogg at 384 kHz", "t.ogg", test::MakeSilentVorbis(high)},
          {"Ogg with a book at the bound", "t.ogg", test::MakeSilentVorbis(costly)},
          {"WAVE at 384 kHz", "t.wav", test::Wave(1, 384000, 16, test::Pcm16({1000}))}};
}

class LoopedSoundsProgramTest : public ::testing::Test {
 protected:
  void Write(const OneSample& sound, const std::string& script) {
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "320"}, {"HEIGHT", "240"}});
    game.Write("sv/" + sound.name, sound.bytes);
    game.Write("main.iet", "[seplay id=b file=sv/" + sound.name + " loop=1]\n" + script);
  }

  test::GameFolder game;
};

TEST_F(LoopedSoundsProgramTest, ASoundOfOneSamplePlaysLoopedWhileTheGameWaits) {
  for (const OneSample& sound : OneSampleSounds()) {
    SCOPED_TRACE(sound.what);
    Write(sound,
          "[wait time=2000]\n[var name=t.info system=get_sound_info id=b]\n"
          "[debugprint data=$t.info.playing]\n[exit]\n");
    const test::EngineRun run = test::RunEngine(game);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.Lines(), (Lines{"main.iet(4): debugprint 2"}));
  }
}

TEST_F(LoopedSoundsProgramTest, ARequestToEndIsHeardWhileASoundOfOneSampleLoops) {
  for (const OneSample& sound : OneSampleSounds()) {
    SCOPED_TRACE(sound.what);
    Write(sound, "[debugprint data=looping]\n[wait time=600000]\n");
    test::EngineProcess engine(game.path());
    ASSERT_TRUE(engine.WaitForOutput("debugprint looping\n"));
    engine.Signal(SIGTERM);
    const test::EngineRun run = engine.Wait();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
  }
}

}  // namespace
}  // namespace velmora
