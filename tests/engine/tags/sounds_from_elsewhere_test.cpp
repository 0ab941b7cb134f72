// Sounds and movies from outside the game: a Vorbis file whose setup would cost the
// decoder more than its bounds (in one link or in all the links of a chained file
// together), alone or inside a save from elsewhere that names itself in a queued tag,
// plays nothing and the game goes on; ordinary sounds, the sample game's among them,
// play as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/video/cdsvideo.h"
#include "engine/cvelmora.h"
#include "platform/audio/audio_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/movie_writer.h"
#include "tests/support/save_bombs.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class SoundsFromElsewhereTest : public test::EngineFixture {
 protected:
  SoundsFromElsewhereTest() { platform::ForceAudioClock(true); }
  ~SoundsFromElsewhereTest() override {
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n[var name=t.after data=1]\n[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  // A slot save without a mark, as one from elsewhere comes, of the running game with
  // the variable `f.bytes` holding `bytes` and `queued` waiting on the cursor, saved
  // while running so that the block runs at once after the load. The game is put back
  // as it was.
  std::string SaveFromElsewhere(const std::string& bytes, const CScriptBlock& queued) {
    CSerializer before;
    engine->saveData->WriteState(before, true);
    engine->variables->SetString("f.bytes", bytes);
    engine->caret.queue.push_back(queued);
    engine->SetState(CVelmora::RUNNING);
    const std::string save = test::MakeSave(*engine);
    CSerializer reader;
    reader.SetData(before.GetData()->data, before.GetData()->size);
    EXPECT_FALSE(engine->saveData->ReadState(reader, "before", CSaveData::Origin::kOwn));
    Log();
    return save;
  }
  // Loads `save` as "s1.dat": its queued sound plays nothing, with `line` logged, and
  // the game goes on with its next block.
  void ExpectTheSavesSoundRefused(const std::string& save, const std::string& line) {
    game.Write("s1.dat", save);
    Tag("load", {{"file", "s1.dat"}});
    RunFrames(3);
    EXPECT_EQ(Log(), Lines{line});
    EXPECT_TRUE(engine->seHandles.empty());
    EXPECT_EQ(engine->variables->GetString("t.after"), "1");
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  // Plays `file` as an effect under `id`; the handle, 0 when it does not play.
  uint32_t PlayEffect(const std::string& id, const std::string& file) {
    Tag("seplay", {{"id", id}, {"file", file}});
    auto found = engine->seHandles.find(id);
    return found == engine->seHandles.end() ? 0 : found->second;
  }
};

TEST_F(SoundsFromElsewhereTest, ACostlySetupIsRefusedWithALineAndOrdinarySoundsPlay) {
  game.Write("costly.ogg", test::VorbisWithBooks(1, 20));
  game.Write("plain.ogg", test::EncodeVorbis(test::Sine(8000, 2, 22050, 440.0), 2, 22050));
  game.Write("plain.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0))));
  game.Write("tune.dat", test::EncodeVorbis(test::Sine(8000, 1, 8000, 330.0), 1, 8000));
  EXPECT_EQ(PlayEffect("a", "costly.ogg"), 0u);
  EXPECT_EQ(
      Log(),
      Lines{"main.iet(3): [seplay file=\"costly.ogg\"] Vorbisの符号表が上限を超えるため、再生しません。"});
  for (const char* file : {"plain.ogg", "plain.wav", "tune.dat"}) {
    SCOPED_TRACE(file);
    const uint32_t handle = PlayEffect(file, file);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(engine->se->GetState(handle), 1);
  }
  RunFrames(5);
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(SoundsFromElsewhereTest, TheSampleGamesSoundsPlay) {
  const char* source = std::getenv("VELMORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::copy(std::filesystem::path(source) / "samples" / "demo" / "sound", game.path() / "sound");
  // As the sample names them: without their extension.
  Tag("splay", {{"file", "sound/theme_a"}});
  ASSERT_NE(engine->bgmHandle, 0u);
  EXPECT_EQ(engine->bgm->GetState(engine->bgmHandle), 2);
  const uint32_t chime = PlayEffect("chime", "sound/chime");
  ASSERT_NE(chime, 0u);
  EXPECT_EQ(engine->se->GetState(chime), 1);
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(SoundsFromElsewhereTest, ASaveThatPlaysItselfAsASoundPlaysNothing) {
  const std::string costly = test::VorbisWithBooks(1, 20);
  const std::string save = SaveFromElsewhere(costly, CScriptBlock("seplay", "file", "s1.dat", 0));
  ASSERT_NE(save.find(costly), std::string::npos);
  ExpectTheSavesSoundRefused(
      save, "main.iet(0): [seplay file=\"s1.dat\"] 指定されたファイルは見つからないか、非対応形式です。");
}

TEST_F(SoundsFromElsewhereTest, AChainedFileWhoseLinksPassTheBoundTogetherIsRefusedWithALine) {
  // Each link within the bound alone: half of it, with its own cost.
  std::string chained;
  for (uint32_t link = 1; link <= 3; ++link)
    chained += test::WithStreamSerial(test::VorbisWithBooks(31, 15), link);
  game.Write("sv/c.ogg", chained);
  const std::string save =
      SaveFromElsewhere("", CScriptBlock("seplay", 0, {{"id", "b"}, {"file", "sv/c.ogg"}, {"loop", "1"}}));
  ExpectTheSavesSoundRefused(
      save, "main.iet(0): [seplay file=\"sv/c.ogg\"] Vorbisの符号表が上限を超えるため、再生しません。");
}

TEST_F(SoundsFromElsewhereTest, ASaveThatPlaysItselfAsAMoviePlaysNothing) {
  // Small pictures, enough of them for the probe to find the stream after the rest of
  // the save.
  test::MovieSpec spec;
  spec.width = spec.height = 16;
  spec.colours = test::Repeated(0x336699, 48);
  spec.videoCodec = "mpeg4";
  const std::string stream = test::MakeMovie(spec, "ts");
  ASSERT_FALSE(stream.empty());
  CScriptBlock video("video", "file", "s1.dat", 0);
  video.params["skip"] = "0";
  const std::string save = SaveFromElsewhere(stream, video);
  ASSERT_NE(save.find(stream), std::string::npos);
  game.Write("s1.dat", save);
  Tag("load", {{"file", "s1.dat"}});
  RunFrames(1);
  EXPECT_FALSE(engine->stage->video->IsPlaying());
  RunFrames(2);
  EXPECT_FALSE(engine->stage->video->IsPlaying());
  EXPECT_EQ(engine->variables->GetString("t.after"), "1");
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

}  // namespace
}  // namespace velmora
