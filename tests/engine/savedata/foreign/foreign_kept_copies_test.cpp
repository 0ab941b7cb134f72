// The copies that drawing keeps of the layers a save from elsewhere scales, turns or
// animates count in its load's budget of pixels, at the largest size the renderer makes
// them: a block whose copies would pass it makes nothing (the layer keeps its
// transform, the animation goes without the frame), the first is logged, and later
// blocks run on. Held memory then stays within the budget however long the layers are
// drawn, as it did not when each of a thousand 16 x 16 layers scaled a hundredfold kept
// a copy of the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/kept_copies.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<CScriptBlock>;

constexpr int64_t kScreen = 800 * 600 * 4;
constexpr int kCopyLayers = 6;
const char kCopiesPastBudget[] =
    "外から来たセーブのタグが作る画像が合わせて%dMBを超えるため、このタグの画像を作りません。"
    "以降も収まらない画像は作りません。";

class ForeignKeptCopiesTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("p.png", test::FlatPng(16, 16, false, 0x40));
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }

  // Loads a save from elsewhere whose cursor queues `blocks`, its budget of pixels
  // `limit`, and runs the frames in which they run; then draws `frames` frames, 50 ms
  // apart, and answers what was logged.
  Lines LoadQueuing(const Blocks& blocks, int64_t limit, int frames = 4) {
    WriteAlteredSave("q.dat", [&blocks](CVelmora& e) {
      e.saveData->layerRecords.clear();
      for (const CScriptBlock& block : blocks) e.caret.queue.push_back(block);
      e.SetState(CVelmora::RUNNING);
    });
    engine->saveData->replayBudgetLimit = limit;
    engine->foreignLoads.EndLoadsInARow();
    mostHeld = 0;
    Tag("load", {{"file", "q.dat"}});
    RunFrames(3);
    Draw(frames);
    return Log();
  }
  // Draws `frames` frames, 50 ms apart, and keeps the most that the copies held after
  // any of them.
  void Draw(int frames) {
    for (int i = 0; i < frames; ++i) {
      RunFrames(1, 50);
      engine->Draw();
      mostHeld = std::max(mostHeld, test::HeldCopyBytes(*engine));
    }
  }
  CVelmoraLayer& Node(const std::string& id) { return *engine->stage->root->FindLayer(id); }
  bool HasLayer(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
  int64_t mostHeld = 0;

  static std::string PastBudget(int64_t limit) {
    char text[400];
    std::snprintf(text, sizeof text, kCopiesPastBudget, static_cast<int>((limit + (1 << 20) - 1) >> 20));
    return text;
  }
};

// The layers of case 8, each asking for a copy of the whole screen: scaled a
// hundredfold, growing so with a tween, or a bar across the screen turning for ever.
struct CopyCase {
  const char* what;
  // The blocks that make and transform layer `id`.
  Blocks (*blocks)(const std::string& id);
  int64_t pictureBytes;
  // The layer got its transform.
  bool (*transformed)(CVelmoraLayer& node);
};

std::vector<CopyCase> CopyCases() {
  return {
      {"scaled",
       [](const std::string& id) {
         return Blocks{
             CScriptBlock("lyc", 0, {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF0000"}}),
             CScriptBlock("lyprop", 0, {{"id", id}, {"xscale", "10000"}, {"yscale", "10000"}})};
       },
       16 * 16 * 4, [](CVelmoraLayer& node) { return node.PeekBack()->GetXScale() == 100 * 65536; }},
      {"growing",
       [](const std::string& id) {
         return Blocks{
             CScriptBlock("lyc", 0, {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF0000"}}),
             CScriptBlock("lytween", 0,
                          {{"id", id},
                           {"param", "xscale"},
                           {"from", "100"},
                           {"to", "10000"},
                           {"time", "200"},
                           {"loop", "-1"}}),
             CScriptBlock("lytween", 0,
                          {{"id", id},
                           {"param", "yscale"},
                           {"from", "100"},
                           {"to", "10000"},
                           {"time", "200"},
                           {"loop", "-1"}})};
       },
       16 * 16 * 4, [](CVelmoraLayer& node) { return node.GetTweenIds().size() == 2; }},
      // Across the middle of the screen.
      {"turning",
       [](const std::string& id) {
         return Blocks{
             CScriptBlock("lyc", 0, {{"id", id}, {"width", "800"}, {"height", "16"}, {"color", "FF0000"}}),
             CScriptBlock("lyprop", 0, {{"id", id}, {"top", "292"}}),
             CScriptBlock("lytween", 0,
                          {{"id", id},
                           {"param", "rotate"},
                           {"from", "45"},
                           {"to", "405"},
                           {"time", "300"},
                           {"loop", "-1"}})};
       },
       800 * 16 * 4, [](CVelmoraLayer& node) { return !node.GetTweenIds().empty(); }},
  };
}

TEST_F(ForeignKeptCopiesTest, LayersPastTheBudgetKeepNoCopiesOfTheScreen) {
  for (const CopyCase& c : CopyCases()) {
    SCOPED_TRACE(c.what);
    Blocks blocks;
    for (int i = 0; i < kCopyLayers; ++i) {
      const Blocks layer = c.blocks("l" + std::to_string(i));
      blocks.insert(blocks.end(), layer.begin(), layer.end());
    }
    blocks.push_back(CScriptBlock("flip", 0));
    // What fits is made after them.
    blocks.push_back(
        CScriptBlock("lyc", 0, {{"id", "after"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}));
    // Room for every picture and for two and a half copies of the screen.
    const int64_t limit = kCopyLayers * c.pictureBytes + 16 + kScreen * 5 / 2;
    test::AllocationMeter meter;
    const Lines log = LoadQueuing(blocks, limit);
    EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    if (!log.empty()) {
      EXPECT_EQ(log[0].find("q.dat: [ly"), 0u) << log[0];
      EXPECT_NE(log[0].find(PastBudget(limit)), std::string::npos) << log[0];
    }
    int transformed = 0;
    for (int i = 0; i < kCopyLayers; ++i) {
      ASSERT_TRUE(HasLayer("l" + std::to_string(i)));
      transformed += c.transformed(Node("l" + std::to_string(i)));
    }
    EXPECT_EQ(transformed, 2);
    EXPECT_TRUE(HasLayer("after"));
    EXPECT_GT(mostHeld, 0);
    EXPECT_LE(mostHeld, limit);
    if (test::AllocationMeter::Available()) {
      // Beside what the budget took, the copy that a redraw makes before the one it
      // replaces goes, and the load's own work.
      EXPECT_LE(meter.PeakBytes(), limit + kScreen + (1 << 20));
    }
  }
}

// Case 9: an animation's frames each keep a copy once shown, for as long as the
// animation holds them.
TEST_F(ForeignKeptCopiesTest, AnAnimationTakesNoFramesPastTheBudget) {
  Blocks blocks{CScriptBlock("anime", 0, {{"id", "a"}, {"mode", "init"}, {"file", "p.png"}})};
  for (int i = 1; i <= kCopyLayers; ++i)
    blocks.push_back(CScriptBlock("anime", 0,
                                  {{"id", "a"},
                                   {"mode", "add"},
                                   {"file", "p.png"},
                                   {"time", std::to_string(i * 50)},
                                   {"xscale", "10000"},
                                   {"yscale", "10000"}}));
  blocks.push_back(CScriptBlock(
      "anime", 0, {{"id", "a"}, {"mode", "end"}, {"time", std::to_string((kCopyLayers + 1) * 50)}}));
  blocks.push_back(CScriptBlock("flip", 0));
  blocks.push_back(
      CScriptBlock("lyc", 0, {{"id", "after"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}));
  const int64_t limit = 16 * 16 * 4 + 16 + kScreen * 5 / 2;
  test::AllocationMeter meter;
  // Twice round the animation's cycle.
  const Lines log = LoadQueuing(blocks, limit, 2 * (kCopyLayers + 1));
  EXPECT_EQ(log, Lines{"q.dat: [anime] " + PastBudget(limit)});
  auto* animation = dynamic_cast<CAnimationLayer*>(Node("a").PeekFront().get());
  ASSERT_NE(animation, nullptr);
  // The first frame, two scaled ones and the end.
  EXPECT_EQ(animation->GetFrames().size(), 4u);
  EXPECT_TRUE(HasLayer("after"));
  // Each shown frame reaches over two edges of the screen from its corner.
  EXPECT_GT(mostHeld, kScreen);
  EXPECT_LE(mostHeld, limit);
  if (test::AllocationMeter::Available()) {
    EXPECT_LE(meter.PeakBytes(), limit + kScreen + (1 << 20));
  }
}

// The records that a load replays are weighed as its blocks are: a scale past the budget
// is left out, and the player's next save no longer holds it.
TEST_F(ForeignKeptCopiesTest, RecordsPastTheBudgetLeaveTheirLayersUnscaled) {
  WriteAlteredSave("r.dat", [](CVelmora& e) {
    e.saveData->layerRecords.clear();
    for (int i = 0; i < kCopyLayers; ++i) {
      const std::string id = "l" + std::to_string(i);
      e.saveData->layerRecords[id] = {
          CScriptBlock("lyc", 0, {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF0000"}}),
          CScriptBlock("lyprop", 0, {{"id", id}, {"xscale", "10000"}, {"yscale", "10000"}, {"left", "5"}})};
    }
  });
  const int64_t limit = kCopyLayers * 16 * 16 * 4 + kScreen * 5 / 2;
  engine->saveData->replayBudgetLimit = limit;
  Tag("load", {{"file", "r.dat"}});
  RunFrames(1);
  engine->Draw();
  int scaled = 0;
  for (int i = 0; i < kCopyLayers; ++i) {
    const std::string id = "l" + std::to_string(i);
    ASSERT_TRUE(HasLayer(id));
    const bool kept = Node(id).PeekBack()->GetXScale() == 100 * 65536;
    scaled += kept;
    EXPECT_EQ(engine->saveData->layerRecords[id].size(), kept ? 2u : 1u) << id;
  }
  EXPECT_EQ(scaled, 2);
  EXPECT_LE(test::HeldCopyBytes(*engine), limit);
}

// An ordinary scene from elsewhere keeps its scaled, turned and tweened layers and its
// animation within the budget in force; the game's own blocks weigh nothing, whatever
// they ask for.
TEST_F(ForeignKeptCopiesTest, OrdinaryScenesAndTheGamesOwnLayersKeepTheirTransforms) {
  const Blocks scene{
      CScriptBlock("lyc", 0, {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "203040"}}),
      CScriptBlock("lyc", 0, {{"id", "chara"}, {"file", "p.png"}}),
      CScriptBlock(
          "lyprop", 0,
          {{"id", "chara"}, {"xscale", "800"}, {"yscale", "800"}, {"rotate", "10"}, {"left", "300"}}),
      CScriptBlock("lyc", 0, {{"id", "icon"}, {"file", "p.png"}}),
      CScriptBlock("lytween", 0,
                   {{"id", "icon"},
                    {"param", "rotate"},
                    {"from", "0"},
                    {"to", "360"},
                    {"time", "500"},
                    {"loop", "-1"}}),
      Block("lytween", {{"id", "icon"},
                        {"param", "xscale"},
                        {"from", "100"},
                        {"to", "300"},
                        {"time", "500"},
                        {"yoyo", "-1"}}),
      CScriptBlock("anime", 0, {{"id", "a"}, {"mode", "init"}, {"file", "p.png"}, {"xscale", "200"}}),
      CScriptBlock("anime", 0,
                   {{"id", "a"}, {"mode", "add"}, {"file", "p.png"}, {"time", "100"}, {"rotate", "45"}}),
      CScriptBlock("anime", 0, {{"id", "a"}, {"mode", "end"}, {"time", "200"}}),
      CScriptBlock("flip", 0)};
  EXPECT_EQ(LoadQueuing(scene, ISurface::MAX_BYTES), Lines{});
  EXPECT_EQ(Node("chara").PeekFront()->GetXScale(), 8 * 65536);
  EXPECT_EQ(Node("chara").PeekFront()->GetRotate(), 10);
  EXPECT_EQ(Node("icon").GetTweenIds().size(), 2u);
  EXPECT_EQ(dynamic_cast<CAnimationLayer*>(Node("a").PeekFront().get())->GetFrames().size(), 3u);

  // The game's own blocks make all of case 8 whatever a load's budget would be.
  engine->saveData->replayBudgetLimit = 1;
  for (int i = 0; i < kCopyLayers; ++i) {
    const std::string id = "own" + std::to_string(i);
    Tag("lyc", {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF0000"}});
    Tag("lyprop", {{"id", id}, {"xscale", "10000"}, {"yscale", "10000"}});
    Tag("lytween",
        {{"id", id}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "300"}, {"loop", "-1"}});
    Tag("anime",
        {{"id", "own.a" + std::to_string(i)}, {"mode", "init"}, {"file", "p.png"}, {"xscale", "10000"}});
  }
  Tag("flip");
  Draw(2);
  EXPECT_EQ(Log(), Lines{});
  for (int i = 0; i < kCopyLayers; ++i)
    EXPECT_EQ(Node("own" + std::to_string(i)).PeekFront()->GetXScale(), 100 * 65536);
  EXPECT_GT(test::HeldCopyBytes(*engine), kCopyLayers * kScreen / 2);
}

// The hardware renderer transforms a picture as it draws it, keeping no copy: the same
// blocks take nothing beyond their pictures there.
class ForeignKeptCopiesOnBothTest : public test::OnBothRenderers<ForeignKeptCopiesTest> {};

TEST_P(ForeignKeptCopiesOnBothTest, EachRendererIsWeighedByWhatItKeeps) {
  Blocks blocks;
  for (int i = 0; i < kCopyLayers; ++i) {
    const Blocks layer = CopyCases()[0].blocks("l" + std::to_string(i));
    blocks.insert(blocks.end(), layer.begin(), layer.end());
  }
  blocks.push_back(CScriptBlock("flip", 0));
  const int64_t limit = kCopyLayers * 16 * 16 * 4 + kScreen * 5 / 2;
  const Lines log = LoadQueuing(blocks, limit, 1);
  int scaled = 0;
  for (int i = 0; i < kCopyLayers; ++i)
    scaled += Node("l" + std::to_string(i)).PeekFront()->GetXScale() == 100 * 65536;
  if (GetRenderer() == test::Renderer::kSoftware) {
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(scaled, 2);
  } else {
    EXPECT_EQ(log, Lines{});
    EXPECT_EQ(scaled, kCopyLayers);
    EXPECT_EQ(engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media().pixels.Used(),
              kCopyLayers * 16 * 16 * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, ForeignKeptCopiesOnBothTest, test::BothRenderers(), test::RendererName);

}  // namespace
}  // namespace velmora
