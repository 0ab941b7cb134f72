// Scenario tests of the sound tags: the real program, with SDL's dummy audio driver
// mixing on its own thread in real time, plays a small game's sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

TEST(SoundTagsProgramTest, EffectsEndMusicLoopsAndMissingFilesAreReported) {
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "320"}, {"HEIGHT", "240"}});
  game.Write("se/ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(4410, 1, 22050, 880.0))));
  game.Write("bgm/theme_a.ogg", test::EncodeVorbis(test::Sine(11025, 2, 44100, 440.0), 2, 44100));
  game.Write("bgm/theme_b.ogg", test::EncodeVorbis(test::Sine(22050, 2, 44100, 660.0), 2, 44100));
  game.Write("main.iet",
             "[splay file=bgm/theme_a.ogg]\n"
             "[seplay id=ping file=se/ping]\n"
             "[wait se=ping]\n"
             "[var name=t.info system=get_sound_info]\n"
             "[debugprint data=\"$'music '+t.info.playing+', effects '+t.info.size\"]\n"
             "[sxfade file=bgm/none.ogg time=200]\n"
             "[wait time=300]\n"
             "[var name=t.info system=get_sound_info]\n"
             "[debugprint data=\"$'music '+t.info.playing\"]\n"
             "[exit]\n");
  test::EngineRun run = test::RunEngine(game);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(5): debugprint music 2, effects 0",
                                "main.iet(6): [sxfade file=\"bgm/none.ogg\"] "
                                "指定されたファイルは見つからないか、非対応形式です。",
                                "main.iet(9): debugprint music 0"}));
}

// The machine's own sound device, whatever it is: SDL chooses as it does for a player.
// Without one (as on a machine with no sound card) one line says that the game runs
// silent, and nothing else is printed; with one, nothing at all.
TEST(SoundTagsProgramTest, WithoutASoundDeviceOneLineSaysTheGameRunsSilent) {
  test::ScopedEnv anyDriver("SDL_AUDIODRIVER", nullptr);
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "320"}, {"HEIGHT", "240"}});
  game.Write("ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0))));
  game.Write("main.iet", "[seplay id=ping file=ping.wav]\n[wait se=ping]\n[debugprint data=ended]\n[exit]\n");
  test::EngineRun run = test::RunEngine(game);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(3): debugprint ended"}));
  if (run.errors.empty()) return;
  const std::string start = "No sound device opens (";
  const std::string end = "): the game runs silent.\n";
  EXPECT_EQ(run.errors.compare(0, start.size(), start), 0) << run.errors;
  ASSERT_GE(run.errors.size(), start.size() + end.size()) << run.errors;
  EXPECT_EQ(run.errors.compare(run.errors.size() - end.size(), end.size(), end), 0) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
}

}  // namespace
}  // namespace velmora
