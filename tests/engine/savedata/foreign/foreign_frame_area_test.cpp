// What the layers of a save from elsewhere make every frame draw is charged to its load
// within one bound of area (framearea.h): a layer counts for each layer that shows a
// picture, however many share it, at the largest its transforms and tweens take it. A
// block past the bound makes and changes nothing, logged once per load, and later blocks
// make what fits; the player's own save charges the blocks that came from elsewhere
// again when it loads; the game's own layers are not charged. Case 1 made 50,000 layers
// of the game's own 800 x 600 background, 35 s a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/framearea.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/mja_writer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<CScriptBlock>;

constexpr int64_t kScreenArea = 800 * 600;
// The layers of the background that the bound holds.
constexpr int kLayersWithinBound = static_cast<int>(CFrameArea::kBound / kScreenArea);

std::string FrameAreaPastBound(const std::string& save, const std::string& command) {
  char bound[16];
  std::snprintf(bound, sizeof bound, "%d", kLayersWithinBound);
  return save + ": [" + command +
         "] 外から来たセーブのタグのレイヤーが毎フレーム描く面積が合わせて800x600の画面" + bound +
         "枚分を超えるため、このタグはレイヤーを作りも変えもしません。以降も収まらないタグは同じです。";
}

// The id of the layer number `i`, in key order.
std::string NumberedLayerId(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "l%07d", i);
  return id;
}

CScriptBlock BackgroundLayer(const std::string& id) {
  return CScriptBlock("lyc", 0, {{"id", id}, {"file", "bg"}});
}

// A background, three characters, one scaled and turned, a page of text, and a flip.
Blocks OrdinaryScene() {
  return {BackgroundLayer("bg"),
          CScriptBlock("lyc", 0, {{"id", "a"}, {"file", "chara"}}),
          CScriptBlock("lyc", 0, {{"id", "b"}, {"file", "chara"}}),
          CScriptBlock("lyc", 0, {{"id", "c"}, {"file", "chara"}}),
          CScriptBlock("lyprop", 0, {{"id", "a"}, {"left", "50"}, {"top", "100"}}),
          CScriptBlock("lyprop", 0, {{"id", "b"}, {"left", "250"}, {"top", "100"}}),
          CScriptBlock("lyprop", 0,
                       {{"id", "c"},
                        {"left", "450"},
                        {"top", "50"},
                        {"xscale", "120"},
                        {"yscale", "120"},
                        {"rotate", "10"}}),
          CScriptBlock("print", 0, {{"data", "一頁の文章です"}}),
          CScriptBlock("flip", 0)};
}

class ForeignFrameAreaTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    game.Write("bg.png", test::FlatPng(800, 600, false, 0x40));
    game.Write("chara.png", test::FlatPng(300, 500, false, 0x80));
    const test::Bytes movie = test::WriteMja(10, false, test::FlatMjaFrames(2, 64, 64));
    game.Write("m.mja", std::string(movie.begin(), movie.end()));
    Run("[stop]\n");
    Log();
  }

  // Writes the save from elsewhere `name` whose layer records hold `records` by id and
  // whose cursor queues `queue`, and loads it as after the player's click: what was
  // logged.
  Lines Load(const std::string& name, const std::map<std::string, Blocks>& records, const Blocks& queue) {
    WriteAlteredSave(name, [&](CVelmora& e) {
      e.saveData->layerRecords.clear();
      e.saveData->pageBlocks.clear();
      for (const auto& [id, blocks] : records) e.saveData->layerRecords[id] = blocks;
      for (const CScriptBlock& block : queue) e.caret.queue.push_back(block);
      e.SetState(CVelmora::RUNNING);
    });
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    return Log();
  }
  // The bound of the last load.
  CFrameArea& LoadsArea() { return engine->foreignLoads.LoadsInARow(engine->TakenInputs())->FrameArea(); }
  // The layers of the front pages, once the queue's flip ran.
  size_t ShownLayers() { return engine->stage->root->GetFrontChildren().size(); }
  bool HasLayer(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
};

// Case 1: the records of 50,000 layers of one background stop at the bound, whoever
// shares the picture; the first within are made, logged once, and the records past it
// go.
TEST_F(ForeignFrameAreaTest, LayersOfOnePicturePastTheBoundAreNotMade) {
  constexpr int kRecords = 50000;
  std::map<std::string, Blocks> records;
  for (int i = 0; i < kRecords; ++i) records[NumberedLayerId(i)] = {BackgroundLayer(NumberedLayerId(i))};
  EXPECT_EQ(Load("many.dat", records, {CScriptBlock("flip", 0)}),
            Lines{FrameAreaPastBound("many.dat", "lyc")});
  RunFrames(1);
  engine->Draw();
  // Each layer made is drawn whole.
  EXPECT_EQ(engine->stage->DrawnPixels(), kLayersWithinBound * kScreenArea);
  EXPECT_EQ(ShownLayers(), static_cast<size_t>(kLayersWithinBound));
  EXPECT_TRUE(HasLayer(NumberedLayerId(kLayersWithinBound - 1)));
  EXPECT_FALSE(HasLayer(NumberedLayerId(kLayersWithinBound)));
  EXPECT_EQ(engine->saveData->layerRecords.size(), static_cast<size_t>(kLayersWithinBound));
  EXPECT_EQ(LoadsArea().Charged(), kLayersWithinBound * kScreenArea);
  EXPECT_EQ(Log(), Lines{});
}

// Case 1 with a tween: 5,000 such layers and one turning for ever. The tween finds no
// room either; the player's own save made after the load keeps the layers that were
// made, and its load charges them again, so that the block the save left queued finds
// no room once more.
TEST_F(ForeignFrameAreaTest, ThePlayersOwnSaveChargesTheLayersAgain) {
  constexpr int kRecords = 5000;
  std::map<std::string, Blocks> records;
  for (int i = 0; i < kRecords; ++i) records[NumberedLayerId(i)] = {BackgroundLayer(NumberedLayerId(i))};
  records[NumberedLayerId(0)].push_back(CScriptBlock("lytween", 0,
                                                     {{"id", NumberedLayerId(0)},
                                                      {"param", "rotate"},
                                                      {"from", "0"},
                                                      {"to", "360"},
                                                      {"time", "1000"},
                                                      {"loop", "-1"}}));
  const Blocks queue{CScriptBlock("flip", 0), BackgroundLayer("late")};
  EXPECT_EQ(Load("many.dat", records, queue), Lines{FrameAreaPastBound("many.dat", "lyc")});
  EXPECT_TRUE(engine->stage->root->FindLayer(NumberedLayerId(0))->GetTweenIds().empty());
  EXPECT_EQ(engine->saveData->layerRecords[NumberedLayerId(0)].size(), 1u);
  EXPECT_EQ(LoadsArea().Charged(), kLayersWithinBound * kScreenArea);
  // Saved as the game saves at a click, the queued blocks still waiting.
  Tag("save", {{"file", "own.dat"}});
  RunFrames(2);
  EXPECT_EQ(ShownLayers(), static_cast<size_t>(kLayersWithinBound));
  EXPECT_FALSE(HasLayer("late"));
  EXPECT_EQ(Log(), Lines{});

  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{FrameAreaPastBound("own.dat", "lyc")});
  EXPECT_EQ(ShownLayers(), static_cast<size_t>(kLayersWithinBound));
  EXPECT_FALSE(HasLayer("late"));
  EXPECT_EQ(LoadsArea().Charged(), kLayersWithinBound * kScreenArea);
}

// A layer's charge is the largest it had while it lives: shrunk it keeps it, deleted (and
// flipped away) it gives it back, and what fits is made after a refusal.
TEST_F(ForeignFrameAreaTest, ALayerThatGoesGivesItsChargeBack) {
  Blocks queue;
  for (int i = 0; i < kLayersWithinBound; ++i) queue.push_back(BackgroundLayer(NumberedLayerId(i)));
  queue.push_back(
      CScriptBlock("lyprop", 0, {{"id", NumberedLayerId(0)}, {"xscale", "50"}, {"yscale", "50"}}));
  queue.push_back(CScriptBlock("flip", 0));
  // No room: the shrunk layer kept its charge.
  queue.push_back(BackgroundLayer("refused"));
  queue.push_back(CScriptBlock("lydel", 0, {{"id", NumberedLayerId(1)}}));
  queue.push_back(CScriptBlock("flip", 0));
  queue.push_back(BackgroundLayer("after"));
  queue.push_back(CScriptBlock("flip", 0));
  EXPECT_EQ(Load("q.dat", {}, queue), Lines{});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{FrameAreaPastBound("q.dat", "lyc")});
  EXPECT_FALSE(HasLayer("refused"));
  EXPECT_FALSE(HasLayer(NumberedLayerId(1)));
  EXPECT_TRUE(HasLayer("after"));
  EXPECT_EQ(engine->stage->root->FindLayer(NumberedLayerId(0))->GetXScale(), 65536 / 2);
  EXPECT_EQ(LoadsArea().Charged(), kLayersWithinBound * kScreenArea);
}

// Past the bound, no kind of block that adds a layer makes one (a layer, an animation, a
// movie), logged once per load; a block after it makes what fits again, once a layer
// went.
TEST_F(ForeignFrameAreaTest, NoKindOfLayerIsMadePastTheBound) {
  const auto kinds = {BackgroundLayer("k"),
                      CScriptBlock("anime", 0, {{"id", "k"}, {"mode", "init"}, {"file", "bg"}}),
                      CScriptBlock("video", 0, {{"id", "k"}, {"file", "m.mja"}})};
  for (const CScriptBlock& kind : kinds) {
    Blocks queue;
    for (int i = 0; i < kLayersWithinBound; ++i) queue.push_back(BackgroundLayer(NumberedLayerId(i)));
    queue.push_back(CScriptBlock("flip", 0));
    queue.push_back(kind);
    queue.push_back(kind);
    queue.push_back(CScriptBlock("lydel", 0, {{"id", NumberedLayerId(0)}}));
    queue.push_back(CScriptBlock("flip", 0));
    CScriptBlock later = kind;
    later.params["id"] = "later";
    queue.push_back(later);
    queue.push_back(CScriptBlock("flip", 0));
    EXPECT_EQ(Load("q.dat", {}, queue), Lines{}) << kind.command;
    RunFrames(2);
    EXPECT_EQ(Log(), Lines{FrameAreaPastBound("q.dat", kind.command)}) << kind.command;
    EXPECT_FALSE(HasLayer("k")) << kind.command;
    EXPECT_TRUE(HasLayer("later")) << kind.command;
    EXPECT_LE(LoadsArea().Charged(), CFrameArea::kBound) << kind.command;
  }
}

// A layer that a tween turns is drawn from a copy made anew at every frame: it weighs
// the pixels it blends and, kPreparedWeight times, those it prepares.
TEST_F(ForeignFrameAreaTest, ATurningLayerWeighsTheCopyItMakesAtEveryFrame) {
  constexpr int kTurning =
      static_cast<int>(CFrameArea::kBound / (kScreenArea * (1 + CFrameArea::kPreparedWeight)));
  Blocks queue;
  for (int i = 0; i < kTurning; ++i) {
    queue.push_back(BackgroundLayer(NumberedLayerId(i)));
    queue.push_back(CScriptBlock("lytween", 0,
                                 {{"id", NumberedLayerId(i)},
                                  {"param", "rotate"},
                                  {"from", "0"},
                                  {"to", "360"},
                                  {"time", "1000"},
                                  {"loop", "-1"}}));
  }
  const int still = kLayersWithinBound - kTurning * (1 + static_cast<int>(CFrameArea::kPreparedWeight));
  for (int i = 0; i < still; ++i) queue.push_back(BackgroundLayer("still" + std::to_string(i)));
  queue.push_back(BackgroundLayer("past"));
  queue.push_back(CScriptBlock("flip", 0));
  EXPECT_EQ(Load("q.dat", {}, queue), Lines{});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{FrameAreaPastBound("q.dat", "lyc")});
  for (int i = 0; i < kTurning; ++i)
    EXPECT_EQ(engine->stage->root->FindLayer(NumberedLayerId(i))->GetTweenIds().size(), 1u) << i;
  EXPECT_TRUE(HasLayer("still" + std::to_string(still - 1)));
  EXPECT_FALSE(HasLayer("past"));
  EXPECT_EQ(LoadsArea().Charged(), CFrameArea::kBound);
}

// An ordinary scene from elsewhere (a background, three characters, one scaled and
// turned, a page of text) is made whole, under a tenth of the bound; the game's own 200
// turning layers after it are drawn and not charged.
TEST_F(ForeignFrameAreaTest, AnOrdinarySceneFitsAndTheGamesOwnLayersAreNotCharged) {
  const Blocks scene = OrdinaryScene();
  EXPECT_EQ(Load("scene.dat", {}, scene), Lines{});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{});
  for (const char* id : {"bg", "a", "b", "c"}) EXPECT_TRUE(HasLayer(id)) << id;
  EXPECT_EQ(engine->stage->root->FindLayer("c")->GetRotate(), 10);
  const int64_t charged = LoadsArea().Charged();
  EXPECT_GT(charged, 2 * kScreenArea);
  EXPECT_LT(charged, CFrameArea::kBound / 10);

  for (int i = 0; i < 200; ++i) {
    const std::string id = "own" + std::to_string(i);
    Tag("lyc", {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", i % 2 ? "FF0000" : "00FF00"}});
    Tag("lyprop", {{"id", id}, {"xscale", "1000"}, {"yscale", "1000"}, {"left", "392"}, {"top", "292"}});
    Tag("lytween",
        {{"id", id}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "2000"}, {"loop", "-1"}});
  }
  Tag("flip");
  RunFrames(3);
  engine->Draw();
  EXPECT_EQ(Log(), Lines{});
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(engine->stage->root->FindLayer("own" + std::to_string(i))->GetTweenIds().size(), 1u);
  // The top layer, red, turns over the middle of the screen, filtered as it turns.
  const int32_t middle = ScreenPixel(400, 300);
  EXPECT_GE(middle >> 16, 0xF0) << std::hex << middle;
  EXPECT_LE((middle >> 8) & 0xFF, 0x10) << std::hex << middle;
  EXPECT_EQ(LoadsArea().Charged(), charged);
}

// An ordinary scene from elsewhere is drawn as the same scene of the player's own save is,
// pixel for pixel, by each renderer.
class ForeignFrameAreaPictures : public test::OnBothRenderers<ForeignFrameAreaTest> {};

TEST_P(ForeignFrameAreaPictures, AnOrdinarySceneIsDrawnAsThePlayersOwnSaveDrawsIt) {
  struct Shown {
    int64_t drawn = 0;
    std::vector<int32_t> pixels;
  };
  const auto show = [&](CSaveData::Origin origin) {
    WriteAlteredSave(
        "scene.dat",
        [&](CVelmora& e) {
          for (const CScriptBlock& block : OrdinaryScene()) e.caret.queue.push_back(block);
          e.SetState(CVelmora::RUNNING);
        },
        origin);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "scene.dat"}});
    RunFrames(2);
    engine->Draw();
    Shown shown;
    shown.drawn = engine->stage->DrawnPixels();
    CSurface screen;
    CaptureScreen(screen);
    for (int32_t y = 0; y < screen.GetHeight(); ++y)
      for (int32_t x = 0; x < screen.GetWidth(); ++x) shown.pixels.push_back(screen.GetPixel(CPoint(x, y)));
    return shown;
  };
  const Shown foreign = show(CSaveData::Origin::kForeign);
  const Shown own = show(CSaveData::Origin::kOwn);
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(foreign.drawn, own.drawn);
  EXPECT_EQ(foreign.pixels, own.pixels);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ForeignFrameAreaPictures, test::BothRenderers(), test::RendererName);

}  // namespace
}  // namespace velmora
