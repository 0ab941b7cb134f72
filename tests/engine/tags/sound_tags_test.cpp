// The music, sound-effect and voice tags on a real engine object whose sound output
// runs on the fake clock, so that fades, ends and levels follow the frames exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "platform/audio/audio_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Each test gets an engine running main.iet, stopped at its first [stop], with two music files and
// one effect written before the start; the label *a adds 1 to `ended` and returns, for the end
// handlers to call.
class SoundTagsTest : public test::EngineFixture {
 protected:
  // The clock is forced here in the constructor, before SetUp starts the engine, so the engine's
  // sound output runs on the frame clock from its first frame.
  SoundTagsTest() { platform::ForceAudioClock(true); }
  ~SoundTagsTest() override {
    // The engine goes first, so its sound output is torn down while the forced clock and any
    // capture are still in place; only then is the platform put back.
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    // Two seconds of music, a tenth of a second of effect.
    game.Write("bgm/theme.wav", test::Wave(2, 44100, 16, test::Pcm16(test::Sine(88200, 2, 44100, 441.0))));
    game.Write("bgm/other.ogg", test::EncodeVorbis(test::Sine(44100, 2, 44100, 330.0), 2, 44100));
    game.Write("se/ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0))));
    // Two [stop]s keep the script parked at the start; the label *a is reached only through a
    // call.
    game.Write("main.iet", "*start\n[stop]\n[stop]\n*a\n[var name=ended data=$ended+1]\n[return]\n");
    // Start reports a failure as true; the fixture stops here if the engine does not start.
    ASSERT_FALSE(Start());
    // Level 1 lets the tags' file errors reach the log that the failure test reads.
    engine->debugLevel = 1;
    // Draining the log here leaves later Log() calls only the lines the test itself causes.
    Log();
  }
  void Tag(const std::string& command, const CScriptBlock::Params& params, bool engineIssued = false) {
    CScriptBlock block(command, 7);
    block.params = params;
    engine->ProcessTag(block, engineIssued);
  }
  CSoundManager& Bgm() { return *engine->bgm; }
  CSoundManager& Se() { return *engine->se; }
  // A missing id reads as 0, which the tests treat as no handle at all.
  uint32_t SeHandle(const std::string& id) {
    auto found = engine->seHandles.find(id);
    return found == engine->seHandles.end() ? 0 : found->second;
  }
};

// In these tests GetState reads 2 for a looping sound, 1 for one that plays once and 0 for one
// that has stopped.
TEST_F(SoundTagsTest, PlayFadesInFromOneToTheGainAndRecordsALoop) {
  Tag("splay", {{"file", "bgm/theme.wav"}, {"time", "2000"}, {"gain", "800"}});
  const uint32_t handle = engine->bgmHandle;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Bgm().GetVolume(handle), 1);
  EXPECT_EQ(Bgm().GetState(handle), 2);
  // At 16 ms a frame, t = 0.496 of the fade; easein_sine gives 1 - cos(0.496 * pi/2) ≈ 0.29, so
  // the volume is about 1 + 0.29 * 799 ≈ 230.
  RunFrames(62);  // 992 ms: half way along an easein_sine, well below half the gain
  EXPECT_GT(Bgm().GetVolume(handle), 1);
  EXPECT_LT(Bgm().GetVolume(handle), 400);
  // 126 frames in all, 2016 ms, which is past the 2000 ms fade, so the gain is reached exactly.
  RunFrames(64);
  EXPECT_EQ(Bgm().GetVolume(handle), 800);
  EXPECT_TRUE(engine->saveData->musicRecorded);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("file"), "bgm/theme.wav");

  // A new play stops the old track at once, starts at the full 1000 with no gain given, and with
  // loop=0 drops the music record.
  Tag("splay", {{"file", "bgm/other.ogg"}, {"loop", "0"}});
  EXPECT_EQ(Bgm().GetState(handle), 0);
  EXPECT_EQ(Bgm().GetVolume(engine->bgmHandle), 1000);
  EXPECT_EQ(Bgm().GetState(engine->bgmHandle), 1);
  EXPECT_FALSE(engine->saveData->musicRecorded);
}

TEST_F(SoundTagsTest, StopFadesOutToOneThenClosesAndAPlayCutsTheFadeShort) {
  Tag("splay", {{"file", "bgm/theme.wav"}, {"gain", "600"}});
  const uint32_t first = engine->bgmHandle;
  Tag("sstop", {{"time", "1000"}});
  EXPECT_FALSE(engine->saveData->musicRecorded);
  // 480 ms into a 1000 ms fade, so the volume sits between the gain and 1.
  RunFrames(30);
  EXPECT_LT(Bgm().GetVolume(first), 600);
  EXPECT_GT(Bgm().GetVolume(first), 1);
  // 65 frames, 1040 ms: the fade is over and the track is closed, but bgmHandle still holds the
  // stale handle.
  RunFrames(35);
  EXPECT_EQ(Bgm().GetVolume(first), -1);  // closed by the fade's end
  EXPECT_EQ(engine->bgmHandle, first);

  Tag("splay", {{"file", "bgm/theme.wav"}});
  const uint32_t second = engine->bgmHandle;
  Tag("sfadeout", {{"time", "1000"}});
  RunFrames(10);
  // A play during a fade-out closes the fading track at once instead of waiting for its fade to
  // end.
  Tag("splay", {{"file", "bgm/other.ogg"}});
  EXPECT_EQ(Bgm().GetVolume(second), -1);
  RunFrames(70);
  EXPECT_EQ(Bgm().GetVolume(engine->bgmHandle), 1000);

  // Without a time the stop is immediate and clears bgmHandle to 0.
  Tag("sstop", {});
  EXPECT_EQ(engine->bgmHandle, 0u);
}

// During a cross-fade both tracks play; a third cross-fade closes the oldest at once, and the one
// it replaces becomes bgmPreviousHandle.
TEST_F(SoundTagsTest, CrossFadesOverlapTwoTracksAtMost) {
  Tag("splay", {{"file", "bgm/theme.wav"}});
  const uint32_t first = engine->bgmHandle;
  Tag("sxfade", {{"file", "bgm/other.ogg"}, {"time", "1000"}});
  const uint32_t second = engine->bgmHandle;
  RunFrames(5);
  EXPECT_EQ(Bgm().GetState(first), 2);
  EXPECT_EQ(Bgm().GetState(second), 2);
  Tag("sxfade", {{"file", "bgm/theme.wav"}, {"time", "1000"}, {"gain", "500"}});
  const uint32_t third = engine->bgmHandle;
  EXPECT_EQ(Bgm().GetVolume(first), -1);  // closed at once
  EXPECT_EQ(engine->bgmPreviousHandle, second);
  // 1120 ms covers the 1000 ms fade: the old track closes and the new one reaches its gain, which
  // the record keeps as given.
  RunFrames(70);
  EXPECT_EQ(Bgm().GetVolume(second), -1);
  EXPECT_EQ(Bgm().GetVolume(third), 500);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("gain"), "500");
}

// A volume change without a gain goes to 0 and records an empty gain; without a time it applies at
// once.
TEST_F(SoundTagsTest, VolumeChangesGoToZeroWithoutGainAndReachTheRecord) {
  Tag("splay", {{"file", "bgm/theme.wav"}});
  Tag("sfade", {{"time", "500"}});
  RunFrames(40);
  EXPECT_EQ(Bgm().GetVolume(engine->bgmHandle), 0);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("gain"), "");
  Tag("sfade", {{"gain", "700"}});
  EXPECT_EQ(Bgm().GetVolume(engine->bgmHandle), 700);
}

// The broken file is written after the start, so it is first read by seplay; each of the three
// failures logs the same message.
TEST_F(SoundTagsTest, FilesThatCannotPlayAreLoggedAndStopTheOldMusic) {
  game.Write("bgm/broken.ogg", "not a sound");
  Tag("splay", {{"file", "bgm/theme.wav"}});
  const uint32_t old = engine->bgmHandle;
  Tag("sfadein", {{"file", "bgm/missing.ogg"}, {"time", "100"}});
  Tag("seplay", {{"id", "x"}, {"file", "bgm/broken.ogg"}});
  Tag("voice", {{"file", "nothing"}});
  EXPECT_EQ(Log(), (Lines{"main.iet(7): [sfadein file=\"bgm/missing.ogg\"] "
                          "指定されたファイルは見つからないか、非対応形式です。",
                          "main.iet(7): [seplay file=\"bgm/broken.ogg\"] "
                          "指定されたファイルは見つからないか、非対応形式です。",
                          "main.iet(7): [voice file=\"nothing\"] "
                          "指定されたファイルは見つからないか、非対応形式です。"}));
  // The failed sfadein still stopped the music that was playing and left no handle.
  EXPECT_EQ(engine->bgmHandle, 0u);
  EXPECT_EQ(Bgm().GetState(old), 0);
  // A failed tag records nothing: the record of the earlier loop stays.
  EXPECT_EQ(engine->saveData->musicBlock.params.at("file"), "bgm/theme.wav");
}

// Replayed blocks play, but the replayed voice leaves no handle under its id, and neither the
// music record, the effect records nor the page gain anything.
TEST_F(SoundTagsTest, ReplayedBlocksPlayButRecordNothing) {
  Tag("splay", {{"file", "bgm/theme.wav"}}, true);
  Tag("seplay", {{"id", "rain"}, {"file", "se/ping.wav"}, {"loop", "1"}}, true);
  Tag("voice", {{"id", "v"}, {"file", "se/ping.wav"}}, true);
  EXPECT_EQ(Bgm().GetState(engine->bgmHandle), 2);
  EXPECT_EQ(Se().GetState(SeHandle("rain")), 2);
  EXPECT_EQ(SeHandle("v"), 0u);
  EXPECT_FALSE(engine->saveData->musicRecorded);
  EXPECT_TRUE(engine->saveData->soundEffectBlocks.empty());
  EXPECT_TRUE(engine->saveData->pageBlocks.empty());
}

// A new play under an id stops the sound already under it; an effect that plays once leaves an
// empty record command in place of its block.
TEST_F(SoundTagsTest, EffectsPlayByIdAndReplaceWhatPlayedUnderIt) {
  Tag("seplay", {{"id", "rain"}, {"file", "se/ping.wav"}, {"loop", "1"}});
  const uint32_t first = SeHandle("rain");
  EXPECT_EQ(Se().GetState(first), 2);
  EXPECT_EQ(engine->saveData->soundEffectBlocks.at("rain").params.at("loop"), "1");
  Tag("seplay", {{"id", "rain"}, {"file", "se/ping.wav"}});
  EXPECT_EQ(Se().GetState(first), 0);
  EXPECT_EQ(Se().GetState(SeHandle("rain")), 1);
  EXPECT_TRUE(engine->saveData->soundEffectBlocks.at("rain").command.empty());

  // Skipping passes over a skippable effect; the id's earlier sound is gone all the same.
  const uint32_t second = SeHandle("rain");
  // With skipping on, the skippable effect is not played, but the earlier sound under its id is
  // stopped, and its handle stays in the map until the next frame.
  engine->SetCommandSkip(true, true);
  Tag("seplay", {{"id", "rain"}, {"file", "se/ping.wav"}, {"skippable", "1"}});
  engine->SetCommandSkip(false, true);
  EXPECT_EQ(Se().GetState(second), 0);
  EXPECT_EQ(SeHandle("rain"), second);
  RunFrames(1);
  EXPECT_EQ(SeHandle("rain"), 0u);  // stopped sounds leave the map in the next frame
}

// The variable s.segain.<id> sets layer 1, while the fade-in moves the main volume from 1 to 1000
// over 500 ms, which 40 frames (640 ms) cover.
TEST_F(SoundTagsTest, TheEffectGainIsTheSecondLayerAndFollowsItsVariable) {
  engine->variables->SetInt("s.segain.bell", 500);
  Tag("seplay", {{"id", "bell"}, {"file", "se/ping.wav"}, {"loop", "1"}, {"time", "500"}});
  const uint32_t handle = SeHandle("bell");
  EXPECT_EQ(Se().GetVolumeLayer(handle, 1), 500);
  EXPECT_EQ(Se().GetVolume(handle), 1);
  RunFrames(40);
  EXPECT_EQ(Se().GetVolume(handle), 1000);
  // A change to the variable reaches the layer on the next frame.
  engine->variables->SetInt("s.segain.bell", 250);
  RunFrames(1);
  EXPECT_EQ(Se().GetVolumeLayer(handle, 1), 250);
}

// A fade-out drops the effect's record at once; 25 frames (400 ms) is half way through, and 55
// frames (880 ms) passes 800 ms, when the sound closes and its id leaves the map.
TEST_F(SoundTagsTest, EffectFadeOutsCloseAndForgetTheIdAndAPlayCutsThemShort) {
  Tag("seplay", {{"id", "wind"}, {"file", "se/ping.wav"}, {"loop", "1"}});
  Tag("sefadeout", {{"id", "wind"}, {"time", "800"}});
  EXPECT_FALSE(engine->saveData->soundEffectBlocks.count("wind"));
  const uint32_t handle = SeHandle("wind");
  RunFrames(25);
  EXPECT_LT(Se().GetVolume(handle), 1000);
  EXPECT_EQ(Se().GetState(handle), 2);
  RunFrames(30);
  EXPECT_EQ(SeHandle("wind"), 0u);
  EXPECT_EQ(Se().GetVolume(handle), -1);

  Tag("seplay", {{"id", "wind"}, {"file", "se/ping.wav"}, {"loop", "1"}});
  const uint32_t again = SeHandle("wind");
  Tag("sefadeout", {{"id", "wind"}, {"time", "800"}});
  RunFrames(5);
  // A play under the same id cuts the running fade-out short by closing that sound at once.
  Tag("seplay", {{"id", "wind"}, {"file", "se/ping.wav"}, {"loop", "1"}});
  EXPECT_EQ(Se().GetVolume(again), -1);
  RunFrames(60);
  EXPECT_EQ(Se().GetVolume(SeHandle("wind")), 1000);

  Tag("sefade", {{"id", "wind"}});
  EXPECT_EQ(Se().GetVolume(SeHandle("wind")), 0);
  EXPECT_EQ(engine->saveData->soundEffectBlocks.at("wind").params.at("gain"), "");
  // Tags naming an unknown id do nothing and create no record.
  Tag("sestop", {{"id", "nothing"}});
  Tag("sefade", {{"id", "nothing"}, {"gain", "5"}});
  EXPECT_FALSE(engine->saveData->soundEffectBlocks.count("nothing"));
}

// A voice that is not replayed goes into the page of the current message layer; the replayed
// /voice adds nothing, so the page holds two blocks, not three.
TEST_F(SoundTagsTest, VoicesPlayAsEffectsAndGoIntoThePage) {
  engine->currentMessageLayerName = "message";
  Tag("voice", {{"id", "v"}, {"file", "se/ping.wav"}});
  Tag("/voice", {});
  Tag("/voice", {}, true);
  EXPECT_EQ(Se().GetState(SeHandle("v")), 1);
  const std::vector<CScriptBlock>& page = engine->saveData->pageBlocks.at("message");
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].command, "voice");
  EXPECT_EQ(page[1].command, "/voice");
}

// The effect is 2205 samples at 22050 Hz, 100 ms: 6 frames (96 ms) still wait, and after 8 frames
// (128 ms) the handler has run once and the wait is over.
TEST_F(SoundTagsTest, WaitsAndEndHandlersFollowTheEndOfAnEffect) {
  Tag("seplay", {{"id", "ping"}, {"file", "se/ping.wav"}});
  Tag("setonsoundfinish", {{"id", "ping"}, {"label", "a"}, {"call", "1"}});
  Tag("wait", {{"se", "ping"}});
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  RunFrames(6);
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetInt("ended"), 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  RunFrames(20);
  EXPECT_EQ(engine->variables->GetInt("ended"), 1);
}

// all.playing is the music's state and all.size counts the effects; index 0 is "a" though "b"
// played first.
TEST_F(SoundTagsTest, TheSoundQueriesSeeWhatPlays) {
  Tag("splay", {{"file", "bgm/theme.wav"}});
  Tag("seplay", {{"id", "b"}, {"file", "se/ping.wav"}, {"gain", "300"}});
  Tag("seplay", {{"id", "a"}, {"file", "se/ping.wav"}, {"loop", "1"}});
  Tag("var", {{"name", "all"}, {"system", "get_sound_info"}});
  Tag("var", {{"name", "one"}, {"system", "get_sound_info"}, {"id", "b"}});
  CVelmoraVariables& variables = *engine->variables;
  EXPECT_EQ(variables.GetInt("all.playing"), 2);
  EXPECT_EQ(variables.GetInt("all.size"), 2);
  EXPECT_EQ(variables.GetString("all.0.id"), "a");
  EXPECT_EQ(variables.GetInt("all.0.playing"), 2);
  EXPECT_EQ(variables.GetInt("all.1.playing"), 1);
  EXPECT_EQ(variables.GetInt("one.gain"), 300);
}

TEST_F(SoundTagsTest, MasterVolumesAndGainsShapeWhatIsHeard) {
  // Capture starts before the play, so the mixed output of every frame after it can be taken.
  platform::StartAudioCapture(44100);
  engine->variables->SetInt("s.bgmvol", 500);
  Tag("splay", {{"file", "bgm/theme.wav"}, {"gain", "500"}});
  // The master volume applies in the first frame and ramps during the second.
  RunFrames(2);
  // The first two frames, in which the master volume is still settling, are thrown away.
  platform::TakeAudioCapture();
  RunFrames(30);
  const std::vector<float> mixed = platform::TakeAudioCapture();
  double sum = 0;
  // Only every second sample is summed, one channel of each pair, so the mean divides by half the
  // count.
  for (size_t i = 0; i < mixed.size(); i += 2) sum += double{mixed[i]} * mixed[i];
  // A half-scale sine (-9.03 dB) at a quarter of the volume (-12.04 dB).
  EXPECT_NEAR(10.0 * std::log10(sum / (mixed.size() / 2)), -21.07, 0.05);
}

}  // namespace
}  // namespace velmora
