// The sounds that the blocks of a save from elsewhere play hold their decoders' setups
// within one budget of the load, the size of one file's bound: a sound past it is
// refused before its decoder opens and logged, and one played again once its last play
// gave way costs nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/audio/audio_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

CScriptBlock Effect(const std::string& id, const std::string& file) {
  return CScriptBlock("seplay", 0, {{"id", id}, {"file", file}});
}

class ForeignSoundsTest : public test::EngineFixture {
 protected:
  ForeignSoundsTest() { platform::ForceAudioClock(true); }
  ~ForeignSoundsTest() override {
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // Two files whose setups take most of the budget each: two books of 2^16 entries
    // in 15 dimensions and the link's own share, 1,998,848 of the 2,097,152 values.
    game.Write("near.ogg", test::VorbisWithBooks(2, 16, 15));
    game.Write("near2.ogg", test::VorbisWithBooks(2, 16, 15, "another encoder"));
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  // Loads a save of `origin` made by `change`, as the player's click would, and runs
  // the frames in which its queue runs: what was logged.
  Lines Load(const std::function<void(CVelmora&)>& change, CSaveData::Origin origin) {
    WriteAlteredSave("s.dat", change, origin);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "s.dat"}});
    RunFrames(2);
    return Log();
  }
  Lines LoadQueuing(const std::vector<CScriptBlock>& blocks, CSaveData::Origin origin) {
    return Load(
        [&blocks](CVelmora& e) {
          for (const CScriptBlock& block : blocks) e.caret.queue.push_back(block);
          e.SetState(CVelmora::RUNNING);
        },
        origin);
  }
  bool Playing(const std::string& id) {
    auto found = engine->seHandles.find(id);
    return found != engine->seHandles.end() && engine->se->GetState(found->second) != 0;
  }
};

TEST_F(ForeignSoundsTest, SoundsPastTheSetupBudgetAreRefusedAndLogged) {
  const std::vector<CScriptBlock> queued = {Effect("a", "near.ogg"), Effect("b", "near2.ogg"),
                                            Effect("c", "near.ogg")};
  const Lines log = LoadQueuing(queued, CSaveData::Origin::kForeign);
  EXPECT_TRUE(Playing("a"));
  // Another file, and the same file under another id: each would build a setup of its
  // own beside the first.
  EXPECT_FALSE(Playing("b"));
  EXPECT_FALSE(Playing("c"));
  const std::string past = "] 外から来たセーブの音のVorbisの符号表が合わせて上限を超えるため、再生しません。";
  EXPECT_EQ(log, (Lines{"main.iet(0): [seplay file=\"near2.ogg\"" + past,
                        "main.iet(0): [seplay file=\"near.ogg\"" + past}));
  // What the budget holds goes with the sounds: once the first gave way, another plays.
  const CForeignMedia& media = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media();
  EXPECT_EQ(media.SoundSetupHeld(), 1998848u);
  engine->CloseSe("a");
  EXPECT_EQ(media.SoundSetupHeld(), 0u);

  // The player's own save plays them all.
  EXPECT_EQ(LoadQueuing(queued, CSaveData::Origin::kOwn), Lines{});
  for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(Playing(id)) << id;
}

// The blocks of a save from elsewhere (marked with its load, as what its handlers run
// is) that play one effect again and again, as at every click on a button, go on
// playing it: each play gives way to the next.
TEST_F(ForeignSoundsTest, AMarkedBlockPlaysItsEffectAgainAndAgain) {
  EXPECT_EQ(Load([](CVelmora&) {}, CSaveData::Origin::kForeign), Lines{});
  CScriptBlock play = Effect("button", "near.ogg");
  play.foreignLoad = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Load();
  for (int click = 0; click < 30; ++click) {
    SCOPED_TRACE(click);
    engine->ProcessTag(play, false);
    RunFrames(1);
    EXPECT_TRUE(Playing("button"));
  }
  EXPECT_EQ(Log(), Lines{});
}

// An ordinary game's save from elsewhere: its music and its looping effect come back as
// they were, and the effects its queue plays, each of a file of its own, play.
TEST_F(ForeignSoundsTest, AnOrdinaryGamesSoundsPlayFromASaveFromElsewhere) {
  game.Write("theme.ogg", test::EncodeVorbis(test::Sine(8000, 2, 22050, 330.0), 2, 22050));
  game.Write("rain.ogg", test::EncodeVorbis(test::Sine(8000, 1, 22050, 220.0), 1, 22050));
  for (const char* name : {"door.ogg", "step.ogg", "bell.ogg"})
    game.Write(name, test::EncodeVorbis(test::Sine(4000, 1, 22050, 440.0), 1, 22050));
  Tag("splay", {{"file", "theme.ogg"}});
  Tag("seplay", {{"id", "rain"}, {"file", "rain.ogg"}, {"loop", "1"}});
  const Lines log =
      LoadQueuing({Effect("door", "door.ogg"), Effect("step", "step.ogg"), Effect("bell", "bell.ogg")},
                  CSaveData::Origin::kForeign);
  EXPECT_EQ(log, Lines{});
  ASSERT_NE(engine->bgmHandle, 0u);
  EXPECT_EQ(engine->bgm->GetState(engine->bgmHandle), 2);
  for (const char* id : {"rain", "door", "step", "bell"}) EXPECT_TRUE(Playing(id)) << id;
}

}  // namespace
}  // namespace velmora
