// The video tag on the engine without a window: a movie over the game holds the engine
// in its video state until it ends (a name that opens no movie ends the wait on the
// next frame, quietly; one that leads out of the game folder is refused and logged,
// and a file that names other files plays nothing), its sound follows the effects' master volume, and
// skipping cuts it short; with id a frame animation becomes a layer of the tree, found with or without
// ".mja", replacing what sat at its path, recorded and replayed, and showing the frame due on either
// renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/audio/audio_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/mja_writer.h"
#include "tests/support/movie_writer.h"
#include "tests/support/open_watch.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

class VideoTagsTest : public test::EngineFixture {
 protected:
  VideoTagsTest() { platform::ForceAudioClock(true); }
  ~VideoTagsTest() override {
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    StartStopped();
    Log();
  }

  // A silent movie of `frames` frames at 10 per second.
  void WriteMovie(const std::string& name, int32_t frames, const std::string& sound = "") {
    test::MovieSpec spec;
    spec.framesPerSecond = 10;
    spec.colours = test::Repeated(0x336699, frames);
    spec.sound = sound;
    game.Write(name, test::MakeMovie(spec, "avi"));
  }
  void WriteAnimation(const std::string& name, int32_t frames) {
    const test::Bytes bytes = test::WriteMja(10, false, test::FlatMjaFrames(frames, 40, 20));
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // One frame of 16 ms, once the movie's decoder has done what it can.
  void MovieFrame() {
    ASSERT_TRUE(test::WaitForDecoder(engine->stage->video->GetMovie()));
    RunFrames(1);
  }
  // Frames run until the engine has left the video state (at most `limit`).
  int FramesUntilRunning(int limit = 200) {
    int frames = 0;
    while (engine->GetStatus() == CVelmora::VIDEO && frames < limit) {
      MovieFrame();
      ++frames;
    }
    return frames;
  }
  std::vector<std::string> Commands(const std::string& id) {
    std::vector<std::string> commands;
    for (const CScriptBlock& block : engine->saveData->layerRecords[id]) commands.push_back(block.command);
    return commands;
  }
};

TEST_F(VideoTagsTest, TheEngineWaitsForTheMovieToEnd) {
  WriteMovie("op.avi", 3);
  Tag("video", {{"file", "op.avi"}, {"skip", "0"}, {"loop", "1"}});
  EXPECT_EQ(engine->GetStatus(), CVelmora::VIDEO);
  EXPECT_EQ(engine->videoSkipMode, 0);
  EXPECT_TRUE(engine->stage->video->IsPlaying());
  // 300 ms of pictures from the frame the clock starts in, then the frame that sees
  // the player idle: a looping movie is not looped by this form.
  const int frames = FramesUntilRunning();
  EXPECT_GE(frames, 300 / 16 + 1);
  EXPECT_LE(frames, 300 / 16 + 3);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_FALSE(engine->stage->video->IsPlaying());
  EXPECT_EQ(engine->variables->GetInt("s.clickskip"), 0);
  EXPECT_TRUE(engine->saveData->layerRecords.empty());
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(VideoTagsTest, AMovieWithoutPicturesEndsWithItsSound) {
  test::MovieSpec spec;
  spec.sound = test::Wave(1, 44100, 16, test::Pcm16(test::Sine(8820, 1, 44100, 441.0)));
  game.Write("sound.avi", test::MakeMovie(spec, "avi"));
  Tag("video", {{"file", "sound.avi"}});
  ASSERT_TRUE(engine->stage->video->IsPlaying());
  EXPECT_EQ(engine->stage->video->GetMovie()->HasVideo(), false);
  // 200 ms of sound, after the silence the output took before it arrived.
  const int frames = FramesUntilRunning();
  EXPECT_GE(frames, 200 / 16);
  EXPECT_LE(frames, 260 / 16 + 2);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(VideoTagsTest, ANameThatOpensNoMovieEndsTheWaitOnTheNextFrame) {
  game.Write("notes.avi", "plain words, not a movie");
  for (const char* name : {"missing.avi", "notes.avi", ""}) {
    SCOPED_TRACE(name);
    Tag("video", {{"file", name}});
    EXPECT_EQ(engine->GetStatus(), CVelmora::VIDEO);
    EXPECT_EQ(engine->videoSkipMode, 1);
    RunFrames(1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(VideoTagsTest, ANameThatLeadsOutOfTheGameFolderIsRefusedAndLogged) {
  test::MovieSpec spec;
  spec.framesPerSecond = 10;
  spec.colours = test::Repeated(0x336699, 3);
  test::TempDir outside;
  outside.Write("x.avi", test::MakeMovie(spec, "avi"));
  std::filesystem::create_symlink(outside.path() / "x.avi", game.path() / "link.avi");
  std::filesystem::create_directory_symlink(outside.path(), game.path() / "linked");
  const std::string outsideName = outside.path().filename().string();
  test::OpenWatch watch(outside.Native("x.avi"));
  ASSERT_TRUE(watch.watching());
  const std::string names[] = {
      "../" + outsideName + "/x.avi",
      "..\\" + outsideName + "\\x.avi",
      "movies/../../" + outsideName + "/x.avi",
      outside.Native("x.avi"),
      outside.Game("x.avi"),
      "link.avi",
      "linked/x.avi",
  };
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Tag("video", {{"file", name}});
    expected.push_back("main.iet(3): [video file=\"" + name +
                       "\"] ゲームフォルダの外を指すため、再生しません。");
    EXPECT_EQ(engine->GetStatus(), CVelmora::VIDEO);
    EXPECT_FALSE(engine->stage->video->IsPlaying());
    RunFrames(1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  EXPECT_EQ(Log(), expected);
  EXPECT_FALSE(watch.Opened());
}

TEST_F(VideoTagsTest, AMovieInASubfolderPlays) {
  WriteMovie("movies/op.avi", 3);
  for (const char* name : {"movies/op.avi", "movies\\op.avi", "movies/../movies/op.avi"}) {
    SCOPED_TRACE(name);
    Tag("video", {{"file", name}});
    EXPECT_TRUE(engine->stage->video->IsPlaying());
    EXPECT_GE(FramesUntilRunning(), 300 / 16 + 1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(VideoTagsTest, APlaylistInTheGameFolderPlaysNothingOutside) {
  test::MovieSpec spec;
  spec.colours = test::Repeated(0x336699, 3);
  spec.videoCodec = "mpeg4";
  test::TempDir outside;
  outside.Write("x.ts", test::MakeMovie(spec, "ts"));
  test::OpenWatch watch(outside.Native("x.ts"));
  ASSERT_TRUE(watch.watching());
  game.Write("op.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + outside.Native("x.ts") +
                           "\n#EXT-X-ENDLIST\n");
  Tag("video", {{"file", "op.mp4"}});
  EXPECT_FALSE(engine->stage->video->IsPlaying());
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  // A file that is no movie, as far as the game can tell.
  EXPECT_EQ(Log(), std::vector<std::string>{});
  EXPECT_FALSE(watch.Opened());
}

TEST_F(VideoTagsTest, SkippingCutsAMovieOfSkipModeOneShort) {
  WriteMovie("long.avi", 50);
  engine->skipAllowed = true;
  for (const char* skip : {"1", "2", "0"}) {
    SCOPED_TRACE(skip);
    engine->variables->SetInt("s.clickskip", 0);
    Tag("video", {{"file", "long.avi"}, {"skip", skip}});
    engine->commandSkip = true;
    MovieFrame();
    const bool cut = std::string(skip) == "1";
    EXPECT_EQ(engine->GetStatus(), cut ? CVelmora::STOP : CVelmora::VIDEO);
    EXPECT_EQ(engine->stage->video->IsPlaying(), !cut);
    EXPECT_EQ(engine->variables->GetInt("s.clickskip"), cut ? 1 : 0);
    engine->commandSkip = false;
    engine->stage->video->Close();
    RunFrames(1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
}

TEST_F(VideoTagsTest, TheMoviesSoundIsHeardAtTheEffectsMasterVolume) {
  WriteMovie("voice.avi", 5, test::Wave(2, 44100, 16, test::Pcm16(test::Sine(22050, 2, 44100, 441.0))));
  engine->variables->SetInt("s.sevol", 500);
  RunFrames(1);
  platform::StartAudioCapture(2 * 44100);
  Tag("video", {{"file", "voice.avi"}});
  FramesUntilRunning();
  const std::vector<float> mixed = platform::TakeAudioCapture();
  double sum = 0;
  for (size_t i = 0; i < mixed.size(); i += 2) sum += double{mixed[i]} * mixed[i];
  // Half a second of a half-scale sine (-9.03 dB) at half the volume (-6.02 dB).
  EXPECT_NEAR(10.0 * std::log10(sum / 22050), -15.05, 0.2);
}

TEST_F(VideoTagsTest, WithIdAnAnimationBecomesALayerFoundWithOrWithoutItsExtension) {
  WriteAnimation("op.mja", 3);
  WriteAnimation("movies/ed.mja", 3);
  for (const char* file : {"op", "op.mja", "movies/ed"}) {
    SCOPED_TRACE(file);
    Tag("video", {{"id", "scene.movie"}, {"file", file}});
    std::shared_ptr<CVelmoraLayer> node = engine->stage->root->FindLayer("scene.movie");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->IsMoviePlaying());
    auto layer = std::dynamic_pointer_cast<ILayer>(node->PeekBack());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetWidth(), 40);
    EXPECT_EQ(layer->GetAnchorX(), 20);
    EXPECT_EQ(layer->GetAnchorY(), 10);
    EXPECT_EQ(Commands("scene.movie"), std::vector<std::string>{"video"});
  }
  // It does not wait.
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

class VideoLayerPictures : public test::OnBothRenderers<VideoTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, VideoLayerPictures, test::BothRenderers(), test::RendererName);

// Each frame is decoded into the layer's picture (a texture on the hardware renderer)
// when it falls due, and the screen shows it where the layer stands, on black.
TEST_P(VideoLayerPictures, TheLayerShowsTheFrameDueAtItsPlace) {
  WriteAnimation("op.mja", 3);
  Tag("lyc", {{"id", "0"}, {"width", "800"}, {"height", "600"}, {"color", "000000"}});
  Tag("video", {{"id", "movie"}, {"file", "op"}});
  Tag("lyprop", {{"id", "movie"}, {"left", "30"}, {"top", "40"}});
  ASSERT_EQ(Log(), std::vector<std::string>{});
  engine->stage->Flip();
  // JPEG keeps a flat colour within a few steps.
  const auto near = [](int32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs((actual >> shift & 0xFF) - static_cast<int32_t>(expected >> shift & 0xFF)) > 4)
        return false;
    return true;
  };
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    if (frame > 0) RunFrames(1, 100);
    engine->stage->Draw();
    uint8_t red = 0, green = 0, blue = 0;
    test::FrameColour(frame, red, green, blue);
    const uint32_t colour = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
    for (const auto& [x, y] : {std::pair{30, 40}, std::pair{69, 59}, std::pair{50, 50}})
      EXPECT_PRED2(near, ScreenPixel(x, y), colour) << x << "," << y;
    for (const auto& [x, y] : {std::pair{29, 40}, std::pair{70, 59}, std::pair{50, 60}})
      EXPECT_EQ(ScreenPixel(x, y), 0) << x << "," << y;
  }
}

TEST_F(VideoTagsTest, AnAnimationReplacesWhatSatAtItsPath) {
  WriteAnimation("op.mja", 2);
  Tag("lyc", {{"id", "scene.back"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
  Tag("lyc", {{"id", "scene.front"}, {"width", "8"}, {"height", "8"}, {"color", "00FF00"}});
  Tag("lyprop", {{"id", "scene.front"}, {"left", "5"}});
  Tag("video", {{"id", "scene"}, {"file", "op"}});
  EXPECT_FALSE(engine->stage->root->FindLayer("scene.front"));
  EXPECT_TRUE(engine->stage->root->FindLayer("scene")->IsMoviePlaying());
  EXPECT_EQ(Commands("scene"), std::vector<std::string>{"video"});
  EXPECT_EQ(engine->saveData->layerRecords.count("scene.back"), 0u);
  EXPECT_EQ(engine->saveData->layerRecords.count("scene.front"), 0u);
}

TEST_F(VideoTagsTest, AnAnimationPlaysOnceOrLoops) {
  WriteAnimation("op.mja", 2);
  Tag("video", {{"id", "once"}, {"file", "op"}});
  Tag("video", {{"id", "looped"}, {"file", "op"}, {"loop", "1"}});
  Tag("video", {{"id", "zero"}, {"file", "op"}, {"loop", "0"}});
  engine->stage->Flip();
  for (int i = 0; i < 20; ++i) {
    RunFrames(1);
    engine->stage->Draw();  // the nodes step their movies as they are drawn
  }
  EXPECT_FALSE(engine->stage->root->FindLayer("once")->IsMoviePlaying());
  EXPECT_TRUE(engine->stage->root->FindLayer("looped")->IsMoviePlaying());
  EXPECT_FALSE(engine->stage->root->FindLayer("zero")->IsMoviePlaying());
}

TEST_F(VideoTagsTest, AnAnimationThatCannotBeHadIsLoggedAndLeavesNothing) {
  game.Write("broken.mja", "MJA but nothing that follows makes sense");
  Tag("lyc", {{"id", "keep"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
  Tag("video", {{"id", "keep"}, {"file", "nosuch"}});
  Tag("video", {{"id", "keep"}, {"file", "broken.mja"}});
  Tag("video", {{"id", "keep"}, {"file", "broken"}});
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(3): [video file=\"nosuch\"] 指定されたファイルは見つかりません。",
                       "main.iet(3): [video file=\"broken.mja\"] 指定されたファイルは非対応形式です。",
                       "main.iet(3): [video file=\"broken\"] 指定されたファイルは非対応形式です。",
                   }));
  // What sat at the path stays.
  EXPECT_FALSE(engine->stage->root->FindLayer("keep")->IsMoviePlaying());
  EXPECT_EQ(Commands("keep"), std::vector<std::string>{"lyc"});
}

TEST_F(VideoTagsTest, TheRecordBringsTheAnimationBackAndTheEnginesOwnBlockIsNotRecorded) {
  WriteAnimation("op.mja", 3);
  Tag("video", {{"id", "movie"}, {"file", "op"}, {"loop", "1"}});
  const std::vector<CScriptBlock> recorded = engine->saveData->layerRecords["movie"];
  engine->stage->RemoveLayer("movie");
  ASSERT_FALSE(engine->stage->root->FindLayer("movie"));
  engine->saveData->ReplayRecords("");
  std::shared_ptr<CVelmoraLayer> node = engine->stage->root->FindLayer("movie");
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->IsMoviePlaying());
  EXPECT_EQ(engine->saveData->layerRecords["movie"], recorded);

  Tag("video", {{"id", "other"}, {"file", "op"}}, true);
  EXPECT_TRUE(engine->stage->root->FindLayer("other"));
  EXPECT_EQ(engine->saveData->layerRecords.count("other"), 0u);
}

}  // namespace
}  // namespace velmora
