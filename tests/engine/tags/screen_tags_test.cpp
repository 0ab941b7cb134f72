#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cfile.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "classes/system/replacefile.h"
#include "engine/cvelmora.h"
#include "engine/stage/screenshotresample.h"
#include "engine/stage/transitionpictures.h"
#include "platform/debugoutput/debug_output.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

constexpr int32_t kBlue = 0x0000FF, kRed = 0xFF0000;

// Scenes of the real engine: a blue screen in front and a red one on the back page.
class ScreenTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    Set("ini.SurfaceCacheSize", 1 << 26);
    Set("SaveDataPath", (game.path() / "save").string());
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    engine->debugLevel = 1;
    Tag("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "0000FF"}});
    engine->stage->Flip();
    Tag("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "FF0000"}});
    Log();
  }
  void Tag(const std::string& command, const CScriptBlock::Params& params) {
    CScriptBlock block(command, 5);
    block.params = params;
    engine->ProcessTag(block, false);
  }
  // Frames as the main window runs them: the update, then the draw.
  void Frames(int count, uint32_t step = 16) {
    for (int i = 0; i < count; ++i) {
      RunFrames(1, step);
      engine->Draw();
    }
  }
  int32_t Shown(int32_t x, int32_t y) { return ScreenPixel(x, y); }
  void WriteGrey(const std::string& name, int width, int height, const std::vector<uint8_t>& row,
                 bool grey = true) {
    test::PngPicture png;
    png.width = width;
    png.height = height;
    png.colourType = grey ? 0 : 2;
    for (int y = 0; y < height; ++y)
      for (uint8_t value : row)
        for (int c = 0; c < (grey ? 1 : 3); ++c) png.rows.push_back(value);
    const test::Bytes bytes = test::WritePng(png);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

// The same scenes on both renderers.
class ScreenPictures : public test::OnBothRenderers<ScreenTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, ScreenPictures, test::BothRenderers(), test::RendererName);

TEST_P(ScreenPictures, ACrossFadeBlendsFrameByFrameAndFlipsAtItsEnd) {
  Tag("trans", {{"type", "1"}, {"time", "160"}});
  EXPECT_EQ(engine->GetStatus(), CVelmora::TRANSITION);
  Frames(1);
  EXPECT_EQ(Shown(400, 300), kBlue);  // the first step starts at alpha 0
  // Showing none of the next screen, it has not made its picture yet.
  EXPECT_EQ(engine->stage->transitionLayer->GetWidth(), 0);
  Frames(5);  // 80 ms of 160
  EXPECT_EQ(engine->stage->transitionLayer->GetWidth(), 800);
  const int32_t middle = Shown(400, 300);
  EXPECT_GT(middle >> 16, 0x60);
  EXPECT_LT(middle >> 16, 0xA0);
  EXPECT_NEAR((middle & 0xFF) + (middle >> 16), 0xFF, 1) << std::hex << middle;
  Frames(6);
  EXPECT_EQ(engine->stage->transitionMode, 0);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  Frames(1);
  EXPECT_EQ(Shown(400, 300), kRed);
}

// The next screen is drawn again on the first frame of a transition and on every
// frame in which a layer of the tree moves, and each time a watching debugger hears
// of it.
TEST_F(ScreenTagsTest, TheNextScreenIsDrawnAgainWhenSomethingMovesAndTheDebuggerHearsOfIt) {
  platform::ScopedDebugOutputRecorder debugger;
  Tag("trans", {{"type", "1"}, {"time", "1000"}});
  Frames(3);
  EXPECT_EQ(debugger.texts, std::vector<std::string>{"#"});
  Tag("lyc", {{"id", "box"}, {"width", "10"}, {"height", "10"}, {"color", "00FF00"}});
  Tag("lytween", {{"id", "box"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "64"}});
  Frames(2);
  EXPECT_EQ(debugger.texts, (std::vector<std::string>{"#", "#", "#"}));
  Frames(8);  // the tween ends within them; then nothing is drawn again
  const size_t afterTheTween = debugger.texts.size();
  Frames(3);
  EXPECT_EQ(debugger.texts.size(), afterTheTween);
}

TEST_P(ScreenPictures, ZeroTimeEndsInTheSecondFrameAndAFlipIsAtOnce) {
  Tag("trans", {{"type", "1"}, {"time", "0"}});
  Frames(1);
  EXPECT_EQ(engine->stage->transitionMode, 1);
  Frames(1);
  EXPECT_EQ(engine->stage->transitionMode, 0);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);

  Tag("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "0000FF"}});
  Tag("trans", {{"type", "0"}});
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  EXPECT_EQ(Shown(10, 10), kRed);
  Frames(1);
  EXPECT_EQ(Shown(10, 10), kBlue);
  // The script went on (and ended).
  EXPECT_NE(engine->GetStatus(), CVelmora::WAIT);
  const CVelmora::STATUS before = engine->GetStatus();
  Tag("trans", {{"type", "3"}});
  EXPECT_EQ(engine->GetStatus(), before);
}

TEST_P(ScreenPictures, ARuleWipeShowsDarkRulePixelsFirstAndNeedsItsMask) {
  // A rule of two columns, tiled: even columns 0 (first), odd columns 255 (last).
  WriteGrey("rule.png", 2, 1, {0, 255});
  Tag("trans", {{"type", "2"}, {"time", "1000"}, {"rule", "rule.png"}});
  ASSERT_EQ(engine->stage->transitionMode, 2);
  Frames(31);  // level ~127
  EXPECT_NEAR(Shown(100, 300) >> 16, 0xFF, 1);
  EXPECT_EQ(Shown(100, 300) & 0xFFFF, 0);
  EXPECT_EQ(Shown(101, 300), kBlue);
  // Without a mask nothing of the rule wipe is drawn.
  engine->stage->transitionMask.reset();
  Frames(1);
  EXPECT_EQ(Shown(100, 300), kBlue);

  // A skip ends the running transition at once.
  engine->SetCommandSkip(true, true);
  Frames(1);
  EXPECT_EQ(engine->stage->transitionMode, 0);
  EXPECT_EQ(engine->variables->GetInt("s.clickskip"), 1);
  EXPECT_NEAR(Shown(101, 300) >> 16, 0xFF, 1);
}

TEST_F(ScreenTagsTest, RuleImagesThatDoNotLoadOrAreNotGreyChangeNothing) {
  WriteGrey("colour.png", 2, 1, {0, 255}, false);
  Tag("trans", {{"type", "2"}, {"rule", "colour.png"}});
  Tag("trans", {{"type", "2"}, {"rule", "missing.png"}});
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "main.iet(5): "
                "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。",
                "main.iet(5): エクスターナルトランジション用のルール画像が読み込めません。",
            }));
  EXPECT_EQ(engine->stage->transitionMode, 0);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_P(ScreenPictures, ASecondTransitionEndsTheFirstAndWaitsOnce) {
  Tag("trans", {{"type", "1"}, {"time", "1000"}, {"input", "0"}});
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  Frames(2);
  Tag("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "00FF00"}});
  Tag("trans", {{"type", "1"}, {"time", "32"}});
  // Ending the first flipped the pages: the green back page is in front.
  EXPECT_EQ(engine->GetStatus(), CVelmora::TRANSITION);
  Frames(1);
  EXPECT_EQ(Shown(1, 1), 0x00FF00);
  Frames(4);
  // One wait, ended once: the script is back where it was.
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST(RuleMaskTest, TheSoftEdgeRunsFromTheNewScreenToTheOld) {
  struct Case {
    int32_t rule, level, vague;
    int32_t mask;
  } cases[] = {
      {68, 100, 32, 255},  {132, 100, 32, 0}, {100, 100, 32, 128}, {69, 100, 32, 252},
      {131, 100, 32, 4},   {0, -32, 32, 0},   {255, -32, 32, 0},   {0, 287, 32, 255},
      {255, 287, 32, 255}, {10, 10, 0, 255},  {11, 10, 0, 0},      {5, 0, -4, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RuleMaskValue(c.rule, c.level, c.vague), c.mask) << c.rule << " " << c.level << " " << c.vague;

  CSurface rule, mask8, mask32;
  ASSERT_FALSE(rule.Init(3, 1, ISurface::PIXEL_A8, 0));
  ASSERT_FALSE(mask8.Init(3, 1, ISurface::PIXEL_A8, 0));
  ASSERT_FALSE(mask32.Init(3, 1, ISurface::PIXEL_A8R8G8B8, 0));
  rule.GetRow(0)[0] = 68;
  rule.GetRow(0)[1] = 100;
  rule.GetRow(0)[2] = 132;
  mask32.Fill(0x00123456);
  WriteRuleMask(mask8, rule, 100, 32);
  WriteRuleMask(mask32, rule, 100, 32);
  EXPECT_EQ(mask8.GetPixel(CPoint(0, 0)), 255);
  EXPECT_EQ(mask8.GetPixel(CPoint(1, 0)), 128);
  EXPECT_EQ(mask32.GetPixel(CPoint(0, 0)), static_cast<int32_t>(0xFF123456u));
  EXPECT_EQ(mask32.GetPixel(CPoint(2, 0)), 0x00123456);
}

// A screenshot of a megabyte's rows asks the stage's stop four times as it scales and
// four as it encodes: stopped at any of them, it writes no file (a half-encoded picture
// is no picture); never stopped, it writes it whole.
TEST_F(ScreenTagsTest, AScreenShotStoppedInItsScalingOrItsEncodingWritesNoFile) {
  Frames(1);
  Tag("takess", {});
  CStage& stage = *engine->stage;
  const RowStop::Check kept = stage.workStop;
  for (const int stopAt : {1, 4, 5, 8, 0}) {
    SCOPED_TRACE(stopAt);
    int asks = 0;
    stage.workStop = [&asks, stopAt] { return ++asks == stopAt; };
    const std::string written = stage.SaveScreenShot("stopped", 1024, 1024);
    EXPECT_EQ(asks, stopAt == 0 ? 8 : stopAt);
    EXPECT_EQ(written, stopAt == 0 ? "stopped.png" : "");
    EXPECT_EQ(std::filesystem::exists(game.path() / "save" / "stopped.png"), stopAt == 0);
  }
  stage.workStop = kept;
}

TEST(ScreenShotResampleTest, EqualSizesMixTowardsTheNextColumnAndReductionsHalveFirst) {
  CSurface source, destination;
  ASSERT_FALSE(source.Init(2, 1, ISurface::PIXEL_X8R8G8B8, 0));
  ASSERT_FALSE(destination.Init(2, 1, ISurface::PIXEL_X8R8G8B8, 0));
  reinterpret_cast<uint32_t*>(source.GetRow(0))[0] = 0;
  reinterpret_cast<uint32_t*>(source.GetRow(0))[1] = 0xFF;
  ResampleScreenShot(0, 0, 2, 1, 0, 0, 2, 1, source, destination);
  EXPECT_EQ(destination.GetPixel(CPoint(0, 0)), 0);
  EXPECT_EQ(destination.GetPixel(CPoint(1, 0)), 254);

  // A screen cut on both sides (negative offsets) reads its edge pixels, never beyond.
  CSurface screen, thumb;
  ASSERT_FALSE(screen.Init(800, 600, ISurface::PIXEL_X8R8G8B8, 0));
  ASSERT_FALSE(thumb.Init(160, 120, ISurface::PIXEL_X8R8G8B8, 0));
  screen.Fill(0x00336699);
  ResampleScreenShot(-112.0f, -84.0f, 800 + 224.0f, 600 + 168.0f, 0, 0, 160, 120, screen, thumb);
  for (int32_t y : {0, 60, 119})
    for (int32_t x : {0, 80, 159}) EXPECT_EQ(thumb.GetPixel(CPoint(x, y)) & 0xFFFFFF, 0x336699);
}

TEST_P(ScreenPictures, ScreenShotsStayInTheSaveFolderWithinBoundedSizes) {
  CStage& stage = *engine->stage;
  EXPECT_EQ(stage.SaveScreenShot("early", 160, 120), "");  // nothing captured yet
  Frames(1);
  Tag("takess", {});
  for (const char* name : {"../out", "a/../../out", "/tmp/out", "\\out", "c:out", ""})
    EXPECT_EQ(stage.SaveScreenShot(name, 160, 120), "") << name;
  EXPECT_EQ(stage.SaveScreenShot("big", 0, 120), "");
  EXPECT_EQ(stage.SaveScreenShot("big", 160, CStage::kMaxScreenShotSide + 1), "");

  Tag("savess", {{"file", "shots/thumb"}, {"width", "160"}, {"height", "120"}});
  Tag("savess", {{"file", "full.bmp"}});
  CSurface read;
  const std::filesystem::path save = game.path() / "save";
  ASSERT_TRUE(std::filesystem::exists(save / "shots" / "thumb.png"));
  ASSERT_TRUE(std::filesystem::exists(save / "full.bmp"));
  EXPECT_FALSE(std::filesystem::exists(game.path().parent_path() / "out.png"));
  std::vector<uint8_t> bytes;
  {
    std::FILE* file = std::fopen((save / "shots" / "thumb.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    bytes.resize(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  // The file is the blue front page, 160 x 120.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ((bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19]), 160);
  EXPECT_EQ((bytes[20] << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23]), 120);
  CFile file;
  ASSERT_FALSE(file.Open((save / "shots" / "thumb.png").c_str()));
  ASSERT_FALSE(CPng().Load(&read, &file));
  for (int32_t y : {0, 60, 119})
    for (int32_t x : {0, 80, 159}) EXPECT_EQ(read.GetPixel(CPoint(x, y)) & 0xFFFFFF, kBlue);
}

TEST_F(ScreenTagsTest, ASavedScreenShotIsNotShownFromAStaleCache) {
  // Games without a save folder of their own save into the game folder, where lyc
  // finds the file by the name savess wrote.
  Set("SaveDataPath", game.path().string());
  Frames(1);
  Tag("takess", {});
  Tag("savess", {{"file", "shot"}});
  Tag("lyc", {{"id", "s"}, {"file", "shot.png"}});
  ASSERT_NE(engine->stage->root->Find("s"), nullptr);
  Tag("lydel", {{"id", "s"}});
  ASSERT_EQ(engine->stage->surfaceManager->GetCached().count("shot.png"), 1u);
  Tag("savess", {{"file", "shot"}});
  EXPECT_EQ(engine->stage->surfaceManager->GetCached().count("shot.png"), 0u);
}

TEST_F(ScreenTagsTest, AScreenShotReplacesOnlyPicturesAndEmptyFiles) {
  // Saves in the game folder, beside the game's files; the game names its thumbnail by
  // a variable, which a save may have set.
  Set("SaveDataPath", game.path().string());
  Frames(1);
  Tag("takess", {});
  test::PngPicture old;
  old.width = old.height = 1;
  old.colourType = 2;
  old.rows = {1, 2, 3};
  const test::Bytes oldBytes = test::WritePng(old);
  const std::string oldPicture(oldBytes.begin(), oldBytes.end());
  const std::string png8 = oldPicture.substr(0, 8);
  struct Case {
    const char* name;
    std::string before;  // the file there; none when null
    bool exists;
    bool replaced;
    bool shipped = false;  // there as the game shipped it, not as a writer left it
  };
  const Case cases[] = {
      {"main.iet", "[stop]\n", true, false},
      {"system.ini", "[WINDOWS]\nWIDTH=800\n", true, false},
      {"velmora-movie.so",
       "\x7F"
       "ELF",
       true, false},
      {"cut.png", png8.substr(0, 7), true, false},  // shorter than the signature
      {"other.png", "GIF89a", true, false},         // a picture, but not a PNG
      {"signature.png", png8, true, true},          // the signature alone is a PNG's start
      {"thumb.png", oldPicture, true, true},        // the game's earlier thumbnail
      {"empty.png", "", true, true},                // a write that never began
      {"new.png", "", false, true},
      {"shipped.png", oldPicture, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What lies there was left by a writer (an earlier screenshot), except code and
    // what the game shipped.
    const bool code = c.name == std::string("main.iet") || c.name == std::string("system.ini") ||
                      c.name == std::string("velmora-movie.so");
    if (c.exists && (code || c.shipped)) game.Write(c.name, c.before);
    if (c.exists && !code && !c.shipped) {
      ASSERT_FALSE(WriteFileReplacing(c.name, c.before.data(), c.before.size(), FileNamer::kScript));
    }
    engine->variables->SetString("shot", c.name);
    Tag("savess", {{"file", "$shot"}, {"width", "16"}, {"height", "12"}});
    const std::string after = game.Read(c.name);
    if (c.replaced) {
      EXPECT_EQ(Log(), std::vector<std::string>{});
      ASSERT_GT(after.size(), 24u);
      EXPECT_EQ(after.substr(0, 8), png8);
      EXPECT_EQ(after[19], 16);  // the new picture's width
    } else if (c.shipped) {
      EXPECT_EQ(Log(), std::vector<std::string>{
                           std::string("main.iet(5): [savess] ") + c.name +
                           " はゲームが持つファイルで、名前を式が決めたため、書き込みません。"});
      EXPECT_EQ(after, c.before);
    } else if (code) {
      // Code, which no writer touches whatever it holds.
      EXPECT_EQ(Log(),
                std::vector<std::string>{std::string("main.iet(5): [savess] ") + c.name +
                                         " はスクリプトやプログラムのファイルのため、書き込みません。"});
      EXPECT_EQ(after, c.before);
    } else {
      EXPECT_EQ(Log(), std::vector<std::string>{std::string("main.iet(5): ") + c.name +
                                                ": 画像ではないファイルのため、上書きしません。"});
      EXPECT_EQ(after, c.before);
    }
  }
  // Nor what cannot be read.
  ASSERT_EQ(mkfifo((game.path() / "fifo.png").c_str(), 0600), 0);
  Tag("savess", {{"file", "fifo.png"}, {"width", "16"}, {"height", "12"}});
  EXPECT_EQ(Log(),
            std::vector<std::string>{"main.iet(5): fifo.png: 画像ではないファイルのため、上書きしません。"});
  EXPECT_TRUE(std::filesystem::is_fifo(game.path() / "fifo.png"));
}

TEST_F(ScreenTagsTest, FadesFinishTheRunningOneAndAFadeFromZeroEndsAtOnce) {
  engine->stage->Flip();
  Tag("lyprop", {{"id", "bg"}, {"alpha", "200"}});
  engine->stage->Flip();
  engine->FadeInLayer("bg");
  auto node = engine->stage->root->FindLayer("bg");
  EXPECT_EQ(node->GetAlpha(), 0);
  Frames(32);  // 512 ms
  EXPECT_GT(node->GetAlpha(), 60);
  EXPECT_LT(node->GetAlpha(), 140);
  engine->FadeInLayer("bg");  // the first fade jumps to its end, the second starts at 0
  EXPECT_EQ(node->GetAlpha(), 0);
  Frames(70);
  EXPECT_EQ(node->GetAlpha(), 200);
  EXPECT_FALSE(node->IsTweening());

  node->SetAlpha(0);
  engine->FadeOutLayer("bg");
  EXPECT_TRUE(node->IsTweening());
  Frames(1);
  EXPECT_FALSE(node->IsTweening());
  EXPECT_TRUE(node->IsVisible());
  engine->FadeOutLayer("missing");
}

TEST_F(ScreenTagsTest, TheCallStackFindsItsBlocksAgainAfterTheScriptChanged) {
  auto& script = engine->scripts["sub.iet"];
  script.clear();
  script.push_back(std::make_unique<CScriptBlock>("lyc", 3));
  script.push_back(std::make_unique<CScriptBlock>("wait", 4));
  CCaret moved("sub.iet", 0), lost("sub.iet", 1), unstamped("sub.iet", 1), sound("sub.iet", 1);
  moved.resumeBlock = CScriptBlock("wait", 4);
  lost.resumeBlock = CScriptBlock("wait", 9);
  unstamped.resumeBlock = CScriptBlock("wait", 0);
  sound.resumeBlock = CScriptBlock("wait", 4);
  engine->callStack = {moved, lost, unstamped, sound};
  engine->saveData->RepairCallStack();
  EXPECT_EQ(engine->callStack[0].index, 1);
  EXPECT_EQ(engine->callStack[1].index, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "        ロードデータを自己修復しました file:sub.iet index:0->1",
                       "        ロードデータの自己修復に失敗しました file:sub.iet index:1",
                   }));
}

}  // namespace
}  // namespace velmora
