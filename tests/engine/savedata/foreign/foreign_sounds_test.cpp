// The sounds that the blocks of a save from elsewhere play hold their decoders' setups
// within one budget of the load, the size of one file's bound: a sound past it is
// refused before its decoder opens and logged, and one played again once its last play
// gave way costs nothing more. Their players' buffers are held in the load's budget of
// memory, beside its pictures, and no more than 32 of them play at once; the game's
// own sounds are not held.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/sound/cdxsound.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "platform/audio/audio_system.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

CScriptBlock Effect(const std::string& id, const std::string& file) {
  return CScriptBlock("seplay", 0, {{"id", id}, {"file", file}});
}

CScriptBlock Looped(const std::string& id, const std::string& file) {
  return CScriptBlock("seplay", 0, {{"id", id}, {"file", file}, {"loop", "1"}});
}

// "s00", "s01", ...: ids in the order the records replay.
std::string IdOf(int i) {
  return (i < 10 ? "s0" : "s") + std::to_string(i);
}

// The short sound of the tests: a tenth of a second of 8 kHz mono, 1,600 bytes of
// samples, whose halves of streaming are 16,000 bytes each.
constexpr uint64_t kShortBytes = 1600;
constexpr uint64_t kShortHalf = 16000;
// What its player holds, played once (whole) and looping (streamed).
constexpr uint64_t kShortOnce = kShortBytes + kShortHalf + CDxSound::kSoundBytes;
constexpr uint64_t kShortLooped = 3 * kShortHalf + CDxSound::kSoundBytes;
// The long sound: 16 s of 8 kHz mono, 256,000 bytes of samples, and what its player
// holds played once (whole).
constexpr uint64_t kLongBytes = 256000;
constexpr uint64_t kLongOnce = kLongBytes + kShortHalf + CDxSound::kSoundBytes;

std::string TooManyLine(const std::string& save, const std::string& file) {
  return save + ": [seplay file=\"" + file +
         "\"] 外から来たセーブのタグが鳴らす音が同時に32個を超えるため、この音を再生しません。"
         "以降も収まらない音は再生しません。";
}

std::string PastMemoryLine(const std::string& save, const std::string& file, int megabytes) {
  return save + ": [seplay file=\"" + file +
         "\"] 外から来たセーブのタグが作る画像と鳴らす音のバッファが合わせて" + std::to_string(megabytes) +
         "MBを超えるため、この音を再生しません。以降も収まらない音は再生しません。";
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
    game.Write("short.wav", test::Wave(1, 8000, 16, test::Pcm16(test::Sine(800, 1, 8000, 440.0))));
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
  // Loads a save of `origin` whose sound-effect records are `records`, under their ids.
  Lines LoadRecords(const std::vector<CScriptBlock>& records, CSaveData::Origin origin) {
    return Load(
        [&records](CVelmora& e) {
          for (const CScriptBlock& record : records)
            e.saveData->soundEffectBlocks[ParamText(record, "id")] = record;
        },
        origin);
  }
  void WriteLongSound() { game.Write("long.wav", test::Wave(1, 8000, 16, std::string(kLongBytes, '\0'))); }
  // The sounds of the load in a row now.
  const CForeignSounds& Sounds() {
    return engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media().sounds;
  }
  int PlayingOf(int count) {
    int playing = 0;
    for (int i = 0; i < count; ++i) playing += Playing(IdOf(i));
    return playing;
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

// A save from elsewhere whose records or queue play more short sounds than the bounds
// hold: the first that fit play, the rest play nothing, logged once; what is held is
// what the players of those that play hold, within the memory budget, and the records
// of those that did not play are not kept.
TEST_F(ForeignSoundsTest, SoundsPastTheBoundsOfALoadPlayNothingAndAreLoggedOnce) {
  struct Case {
    const char* what;
    bool looped;
    bool queued;
    // The memory budget, in sounds' room; 0 for the engine's own.
    uint64_t roomFor;
    int playing;
  };
  const Case cases[] = {
      {"records of sounds played once", false, false, 0, 32},
      {"records of looped sounds", true, false, 0, 32},
      {"queued sounds", false, true, 0, 32},
      {"records within a small memory budget", false, false, 5, 5},
      {"looped records within a small memory budget", true, false, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t each = c.looped ? kShortLooped : kShortOnce;
    engine->saveData->replayBudgetLimit =
        c.roomFor == 0 ? ISurface::MAX_BYTES : static_cast<int64_t>(c.roomFor * each + each / 2);
    std::vector<CScriptBlock> sounds;
    for (int i = 0; i < 40; ++i)
      sounds.push_back(c.looped ? Looped(IdOf(i), "short.wav") : Effect(IdOf(i), "short.wav"));
    const Lines log = c.queued ? LoadQueuing(sounds, CSaveData::Origin::kForeign)
                               : LoadRecords(sounds, CSaveData::Origin::kForeign);
    EXPECT_EQ(log, Lines{c.roomFor == 0 ? TooManyLine("s.dat", "short.wav")
                                        : PastMemoryLine("s.dat", "short.wav", 1)});
    // The first that fit, in the order they ran.
    EXPECT_EQ(PlayingOf(c.playing), c.playing);
    EXPECT_EQ(PlayingOf(40), c.playing);
    const CForeignSounds& held = Sounds();
    EXPECT_EQ(held.Held(), static_cast<uint32_t>(c.playing));
    EXPECT_EQ(held.BytesHeld(), static_cast<int64_t>(c.playing * each));
    const CReplayBudget& memory = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media().pixels;
    EXPECT_EQ(memory.Held(), held.BytesHeld());
    EXPECT_LE(memory.Used() + memory.Held(), memory.Limit());
    if (!c.queued) {
      EXPECT_EQ(engine->saveData->soundEffectBlocks.size(), static_cast<size_t>(c.playing));
    }
  }
}

// The player's own save made after such a load brings back the records that played,
// which came from elsewhere: they are held again, as the new load's, within the same
// bounds, and its other sounds past them play nothing.
TEST_F(ForeignSoundsTest, TheMarkedSoundsOfThePlayersOwnSaveAreHeldAgain) {
  std::vector<CScriptBlock> records;
  for (int i = 0; i < 40; ++i) records.push_back(Looped(IdOf(i), "short.wav"));
  EXPECT_EQ(LoadRecords(records, CSaveData::Origin::kForeign), Lines{TooManyLine("s.dat", "short.wav")});
  const uint32_t first = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Load();
  Tag("save", {{"file", "own.dat"}});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{});
  const CForeignLoadWork& again = *engine->foreignLoads.LoadsInARow(engine->TakenInputs());
  EXPECT_NE(again.Load(), first);
  EXPECT_EQ(again.Media().sounds.Held(), 32u);
  EXPECT_EQ(again.Media().sounds.BytesHeld(), static_cast<int64_t>(32 * kShortLooped));
  EXPECT_EQ(PlayingOf(40), 32);
  // A block of that load past the bound plays nothing, logged under the player's save.
  CScriptBlock more = Looped("more", "short.wav");
  more.foreignLoad = again.Load();
  engine->ProcessTag(more, false);
  EXPECT_FALSE(Playing("more"));
  EXPECT_EQ(Log(), Lines{TooManyLine("own.dat", "short.wav")});
}

// A sound gives its room back when it is closed or has ended: the load's next sounds
// play, music too, whose manager is not the one the ended effects were forgotten by.
TEST_F(ForeignSoundsTest, SoundsThatEndedOrWereClosedGiveTheirRoomBack) {
  std::vector<CScriptBlock> records;
  for (int i = 0; i < 32; ++i) records.push_back(Effect(IdOf(i), "short.wav"));
  EXPECT_EQ(LoadRecords(records, CSaveData::Origin::kForeign), Lines{});
  const CForeignSounds& held = Sounds();
  EXPECT_EQ(held.Held(), 32u);
  engine->CloseSe(IdOf(0));
  EXPECT_EQ(held.Held(), 31u);
  const uint32_t load = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Load();
  CScriptBlock late = Effect("late", "short.wav");
  late.foreignLoad = load;
  engine->ProcessTag(late, false);
  EXPECT_TRUE(Playing("late"));
  EXPECT_EQ(held.Held(), 32u);
  // The tenth of a second passes: every effect ended.
  RunFrames(20);
  EXPECT_EQ(PlayingOf(32), 0);
  CScriptBlock music("splay", 0, {{"file", "short.wav"}, {"loop", "1"}});
  music.foreignLoad = load;
  engine->ProcessTag(music, false);
  EXPECT_EQ(engine->bgm->GetState(engine->bgmHandle), 2);
  EXPECT_EQ(held.Held(), 1u);
  EXPECT_EQ(held.BytesHeld(), static_cast<int64_t>(kShortLooped));
  EXPECT_EQ(Log(), Lines{});
}

// What a sound's player and source hold at most is what its load is charged for it,
// with its decoder's tables, which its setup's own budget weighs (at about 8 bytes a
// value, vorbissetupcost.h): a WAVE and an Ogg Vorbis file, played once and looping.
TEST_F(ForeignSoundsTest, WhatASoundHoldsIsWithinWhatItIsCharged) {
  if (!test::AllocationMeter::Available()) GTEST_SKIP() << "no allocation hooks in this build";
  game.Write("theme.ogg", test::EncodeVorbis(test::Sine(44100, 2, 44100, 330.0), 2, 44100));
  EXPECT_EQ(Load([](CVelmora&) {}, CSaveData::Origin::kForeign), Lines{});
  const uint32_t load = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Load();
  for (const char* file : {"short.wav", "theme.ogg"}) {
    for (const bool looped : {false, true}) {
      SCOPED_TRACE(std::string(file) + (looped ? " looped" : " once"));
      CScriptBlock play = looped ? Looped("m", file) : Effect("m", file);
      play.foreignLoad = load;
      int64_t peak = 0;
      {
        test::AllocationMeter meter;
        engine->ProcessTag(play, false);
        for (int frame = 0; frame < 3; ++frame) engine->se->Update();
        peak = meter.PeakBytes();
      }
      ASSERT_TRUE(Playing("m"));
      const uint64_t setup = engine->foreignLoads.Find(load).Media().SoundSetupHeld();
      EXPECT_LE(peak, Sounds().BytesHeld() + static_cast<int64_t>(8 * setup));
      engine->CloseSe("m");
      EXPECT_EQ(Sounds().BytesHeld(), 0);
    }
  }
  EXPECT_EQ(Log(), Lines{});
}

// Each bound is logged once per load, whichever a load meets first: long sounds pass
// the memory budget; once they are stopped, short ones, which fit it, pass the number.
// The next load logs both again.
TEST_F(ForeignSoundsTest, EachBoundOfTheSoundsIsLoggedOncePerLoad) {
  WriteLongSound();
  // Room for eight long sounds, or for 32 short ones.
  engine->saveData->replayBudgetLimit = static_cast<int64_t>(8 * kLongOnce + kLongOnce / 2);
  std::vector<CScriptBlock> sounds;
  for (int i = 0; i < 10; ++i) sounds.push_back(Effect("long" + std::to_string(i), "long.wav"));
  for (int i = 0; i < 10; ++i)
    sounds.emplace_back("sestop", 0, CScriptBlock::Params{{"id", "long" + std::to_string(i)}});
  for (int i = 0; i < 40; ++i) sounds.push_back(Effect(IdOf(i), "short.wav"));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(LoadQueuing(sounds, CSaveData::Origin::kForeign),
              (Lines{PastMemoryLine("s.dat", "long.wav", 3), TooManyLine("s.dat", "short.wav")}));
    EXPECT_EQ(PlayingOf(40), 32);
    EXPECT_EQ(Sounds().Held(), 32u);
  }
}

// The records of a save from elsewhere play thousands of sounds under distinct ids:
// 3,000 effects of a long WAVE, each played whole, and 8,000 looped short sounds. The
// most memory the load holds at once stays within the bounds beyond what the same
// records hold when their file plays nothing, on every machine (the fake processor
// clock never spends the time budget here): the long sounds stop at the memory budget
// (set small, so that it is reached first), the short ones at their number.
TEST_F(ForeignSoundsTest, ThousandsOfSoundsOfASaveStayWithinTheBoundsAtTheirPeak) {
  if (!test::AllocationMeter::Available()) GTEST_SKIP() << "no allocation hooks in this build";
  WriteLongSound();
  struct Case {
    const char* file;
    int count;
    bool looped;
    int64_t limit;
    uint64_t each;
    int playing;
    std::string line;
  };
  const Case cases[] = {
      {"long.wav", 3000, false, int64_t{4} << 20, kLongOnce, 12, PastMemoryLine("s.dat", "long.wav", 4)},
      {"short.wav", 8000, true, ISurface::MAX_BYTES, kShortLooped, 32, TooManyLine("s.dat", "short.wav")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    engine->saveData->replayBudgetLimit = c.limit;
    // The peak of the load of `file`'s records beyond what the engine held before.
    auto peakOfRecords = [&](const std::string& file) {
      WriteAlteredSave(
          "s.dat",
          [&](CVelmora& e) {
            for (int i = 0; i < c.count; ++i) {
              const std::string id = "s" + std::to_string(i);
              CScriptBlock record = c.looped ? Looped(id, file) : Effect(id, file);
              e.saveData->soundEffectBlocks[id] = record;
            }
          },
          CSaveData::Origin::kForeign);
      engine->foreignLoads.EndLoadsInARow();
      test::AllocationMeter meter;
      Tag("load", {{"file", "s.dat"}});
      RunFrames(2);
      return meter.PeakBytes();
    };
    const int64_t unplayed = peakOfRecords("none.wav");
    Log();
    const int64_t played = peakOfRecords(c.file);
    EXPECT_EQ(Log(), Lines{c.line});
    int playing = 0;
    for (int i = 0; i < c.count; ++i) playing += Playing("s" + std::to_string(i));
    EXPECT_EQ(playing, c.playing);
    EXPECT_EQ(Sounds().Held(), static_cast<uint32_t>(c.playing));
    EXPECT_EQ(Sounds().BytesHeld(), static_cast<int64_t>(c.playing * c.each));
    EXPECT_LE(played, unplayed + static_cast<int64_t>(c.playing * c.each));
    EXPECT_EQ(engine->saveData->soundEffectBlocks.size(), static_cast<size_t>(c.playing));
  }
}

// The game's own sounds are not held: 64 effects at once play, beside a load from
// elsewhere whose sounds are at their bound.
TEST_F(ForeignSoundsTest, TheGamesOwnSixtyFourEffectsPlayAtOnce) {
  std::vector<CScriptBlock> records;
  for (int i = 0; i < 32; ++i) records.push_back(Looped(IdOf(i), "short.wav"));
  EXPECT_EQ(LoadRecords(records, CSaveData::Origin::kForeign), Lines{});
  for (int i = 0; i < 64; ++i)
    Tag("seplay", {{"id", "own" + std::to_string(i)}, {"file", "short.wav"}, {"loop", "1"}});
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(Playing("own" + std::to_string(i))) << i;
  EXPECT_EQ(PlayingOf(32), 32);
  EXPECT_EQ(Sounds().Held(), 32u);
  EXPECT_EQ(Log(), Lines{});
}

}  // namespace
}  // namespace velmora
