// The budget of a save from elsewhere is the game thread's processor time: each block it
// brought or left is charged what its run took, however cheap its parameters look, and a
// long handler asks the budget at intervals and stops once it is passed, keeping what it
// made but no record. The game's own blocks read no clock.
//
// The fake processor clock moves a step of 100 ms at every read, as on a slow machine:
// a block from elsewhere costs a step, and a step more for each megabyte of pixels its
// handler goes over, so that the two seconds hold twenty steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "classes/graphics/isurface.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace measured_budget {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

constexpr uint64_t kSlowStep = 100 * test::kStep;
// A layer of 1024 x 1024: four megabytes of pixels, four asks of an edit.
constexpr int kSide = 1024;

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 0, std::move(params));
}

const CScriptBlock kLargeLayer = Block("lyc", {{"id", "big"},
                                               {"width", std::to_string(kSide)},
                                               {"height", std::to_string(kSide)},
                                               {"color", "204060"}});
const CScriptBlock kNegative = Block("lyedit", {{"id", "big"}, {"mode", "negative"}});

class MeasuredBudgetTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // The game's own screenshot, which a save from elsewhere may bring as a literal copy.
    game.Write("main.iet",
               "*wait\n[stop]\n[jump label=wait]\n*shot\n[savess file=shot width=1024 "
               "height=1024]\n*ret\n[return]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Loads the save `name` of `origin` that `change` made, after the player's click, the
  // processor clock moving `step` at every read from the load on, and runs its frames.
  void LoadAndRun(const std::string& name, const std::function<void(CVelmora&)>& change,
                  Origin origin = Origin::kForeign, uint64_t step = kSlowStep) {
    WriteAlteredSave(name, change, origin);
    engine->foreignLoads.EndLoadsInARow();
    cpuClock.SetStep(step);
    Tag("load", {{"file", name}});
    RunFrames(2);
    cpuClock.SetStep(0);
  }

  // The large layer's records of lyedit.
  size_t EditRecords() {
    size_t edits = 0;
    for (const CScriptBlock& record : engine->saveData->layerRecords["big"])
      edits += record.command == "lyedit";
    return edits;
  }
  // The first byte of the large layer's row `y`.
  int RowByte(int y) {
    ISurface& picture = *engine->stage->root->Find("big")->GetSurface();
    picture.Lock();
    const int value = picture.GetRow(y)[0];
    picture.Unlock();
    return value;
  }
};

// Case 1: edits of a large layer queued by a save from elsewhere each cost what they
// take: the budget is spent after a few, the one that passes it stops within a megabyte
// of rows, keeping the rows it edited and no record, and the rest do not run, in one
// line of the log.
TEST_F(MeasuredBudgetTest, QueuedEditsOfALargeLayerSpendTheBudgetAsMeasured) {
  LoadAndRun("edits.dat", [](CVelmora& e) {
    e.saveData->layerRecords["big"] = {kLargeLayer};
    for (int i = 0; i < 100; ++i) e.caret.queue.push_back(kNegative);
    e.SetState(CVelmora::RUNNING);
  });
  EXPECT_TRUE(engine->caret.queue.empty());
  const size_t edits = EditRecords();
  EXPECT_GE(edits, 2u);
  EXPECT_LE(edits, 4u);
  EXPECT_EQ(Log(), Lines{test::BudgetSpentLine("edits.dat", "lyedit", CForeignLoadWork::kBudget)});
  // The edit that stopped changed its first rows and not its last ones.
  EXPECT_NE(RowByte(0), RowByte(kSide - 1));
}

// The game's own edits read no clock and all run, recorded.
TEST_F(MeasuredBudgetTest, TheGamesOwnEditsRunWholeAndReadNoClock) {
  cpuClock.SetStep(kSlowStep);
  const uint64_t reads = cpuClock.reads();
  engine->ProcessTag(kLargeLayer, false);
  for (int i = 0; i < 25; ++i) engine->ProcessTag(kNegative, false);
  EXPECT_EQ(EditRecords(), 25u);
  EXPECT_EQ(RowByte(0), RowByte(kSide - 1));
  EXPECT_EQ(RowByte(0), 0xFF - 0x60);
  Tag("takess");
  EXPECT_EQ(cpuClock.reads(), reads);
  EXPECT_EQ(Log(), Lines{});
}

// Case 2: the same edits as records that the load replays: the load stops replaying them
// once the budget is spent, and drops the rest from the records; the player's save keeps
// those that ran, marked, and every later load of it weighs them again against a budget
// of its own.
TEST_F(MeasuredBudgetTest, ReplayedEditsSpendTheBudgetAtEveryLoadOfThePlayersSave) {
  LoadAndRun("records.dat", [](CVelmora& e) {
    std::vector<CScriptBlock>& records = e.saveData->layerRecords["big"];
    records = {kLargeLayer};
    for (int i = 0; i < 50; ++i) records.push_back(kNegative);
  });
  size_t edits = EditRecords();
  EXPECT_GE(edits, 2u);
  EXPECT_LE(edits, 4u);
  EXPECT_EQ(Log(), Lines{test::BudgetSpentLine("records.dat", "lyedit", CForeignLoadWork::kBudget)});
  Tag("save", {{"file", "own.dat"}});
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    engine->foreignLoads.EndLoadsInARow();
    cpuClock.SetStep(kSlowStep);
    Tag("load", {{"file", "own.dat"}});
    cpuClock.SetStep(0);
    EXPECT_GE(EditRecords(), 1u);
    EXPECT_LE(EditRecords(), edits);
    edits = EditRecords();
    const Lines log = Log();
    // Within a budget of their own, the few that ran last time may all run again.
    EXPECT_LE(log.size(), 1u);
    for (const std::string& line : log)
      EXPECT_EQ(line, test::BudgetSpentLine("own.dat", "lyedit", CForeignLoadWork::kBudget));
  }
}

// Case 3: screenshots, cheap in the weights of work, are charged what they take: a save
// that queues a thousand of them on its cursor and its call frames, each two steps of
// 2 ms here with the count beside it, runs those the budget holds.
TEST_F(MeasuredBudgetTest, ManyScreenshotsSpendTheBudget) {
  LoadAndRun(
      "shots.dat",
      [](CVelmora& e) {
        e.Jump("main.iet", "wait");
        e.SetState(CVelmora::RUNNING);
        for (int frame = 0; frame < 8; ++frame) {
          for (int i = 0; i < 128; ++i) {
            e.caret.queue.push_back(Block("takess", {}));
            e.caret.queue.push_back(Block("var", {{"name", "n"}, {"data", "$n+1"}}));
          }
          ASSERT_FALSE(e.Call("main.iet", "ret"));
        }
      },
      Origin::kForeign, 2 * test::kStep);
  // Two steps a pair, and a few for the load.
  const int32_t shots = engine->variables->GetInt("n");
  EXPECT_GE(shots, 450);
  EXPECT_LE(shots, 500);
  // Told within the call frames it stopped in.
  const Lines log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(test::BudgetSpentLine("shots.dat", "takess", CForeignLoadWork::kBudget)),
            std::string::npos);
}

// A screenshot of four megabytes, from a save from elsewhere with little budget left,
// stops in its scaling: no file is written, and the block leaves nothing behind.
TEST_F(MeasuredBudgetTest, ALongScreenshotStopsAtTheBudgetAndWritesNothing) {
  Tag("takess");
  engine->foreignLoadBudget = 5 * test::kStep;
  LoadAndRun(
      "shot.dat",
      [](CVelmora& e) {
        e.saveData->layerRecords.clear();
        e.caret.queue.push_back(Block("savess", {{"file", "shot"}, {"width", "1024"}, {"height", "1024"}}));
        e.SetState(CVelmora::RUNNING);
      },
      Origin::kForeign, test::kStep);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "shot.png"));
  EXPECT_EQ(Log(), Lines{test::BudgetSpentLine("shot.dat", "savess", engine->foreignLoadBudget)});
  // The game's own writes it whole.
  engine->foreignLoadBudget = CForeignLoadWork::kBudget;
  Tag("savess", {{"file", "shot"}, {"width", "1024"}, {"height", "1024"}});
  EXPECT_TRUE(std::filesystem::exists(game.path() / "shot.png"));
}

// A picture decode that a block from elsewhere causes asks the budget as it asks the end
// of the program: past it, the picture is not made.
TEST_F(MeasuredBudgetTest, APictureDecodeStopsAtTheBudget) {
  game.Write("large.png", test::FlatPng(kSide, kSide, false, 0x40));
  const CScriptBlock picture = Block("lyc", {{"id", "p"}, {"file", "large.png"}});
  engine->foreignLoadBudget = 3 * test::kStep;
  LoadAndRun(
      "picture.dat",
      [&picture](CVelmora& e) {
        e.saveData->layerRecords.clear();
        e.caret.queue.push_back(picture);
        e.SetState(CVelmora::RUNNING);
      },
      Origin::kForeign, test::kStep);
  std::shared_ptr<CLayerSet> layer = engine->stage->root->Find("p");
  EXPECT_TRUE(!layer || !layer->GetSurface());
  const Lines log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), test::BudgetSpentLine("picture.dat", "lyc", engine->foreignLoadBudget));
  // The game's own block decodes it whole.
  engine->foreignLoadBudget = CForeignLoadWork::kBudget;
  Tag("lyc", picture.params);
  ASSERT_TRUE(engine->stage->root->Find("p"));
  EXPECT_TRUE(engine->stage->root->Find("p")->GetSurface());
}

// An ordinary scene saved elsewhere (a picture, a scaled and turned layer, one that a
// tween turns for ever, a page of text), measured by the game thread's real clock,
// loads, shows and runs as it did, well within its budget: the frames that draw it are
// charged nothing, only its blocks are.
TEST_F(MeasuredBudgetTest, AnOrdinarySceneFromElsewhereRunsWellWithinItsBudget) {
  game.Write("bg.png", test::FlatPng(256, 256, false, 0x60));
  game.Write("chara.png", test::FlatPng(64, 128, false, 0x90));
  platform::SetCpuClockSource(nullptr);
  LoadAndRun(
      "scene.dat",
      [](CVelmora& e) {
        e.saveData->layerRecords["bg"] = {Block("lyc", {{"id", "bg"}, {"file", "bg.png"}})};
        e.saveData->layerRecords["chara"] = {
            Block("lyc", {{"id", "chara"}, {"file", "chara.png"}}),
            Block(
                "lyprop",
                {{"id", "chara"}, {"left", "300"}, {"xscale", "150"}, {"yscale", "150"}, {"rotate", "30"}})};
        e.saveData->layerRecords["spin"] = {
            Block("lyc", {{"id", "spin"}, {"width", "32"}, {"height", "32"}, {"color", "FF0000"}}),
            Block("lytween", {{"id", "spin"},
                              {"param", "rotate"},
                              {"from", "0"},
                              {"to", "360"},
                              {"time", "500"},
                              {"loop", "-1"}})};
        e.saveData->pageBlocks[e.currentMessageLayerName] = {Block("print", {{"data", "\x82\xa0\x82\xa2"}})};
        e.caret.queue.push_back(Block("print", {{"data", "\x82\xa4"}}));
        e.SetState(CVelmora::RUNNING);
      },
      Origin::kForeign, 0);
  RunFrames(30);
  const CForeignLoadWork* load = engine->foreignLoads.LoadsInARow(engine->TakenInputs());
  platform::SetCpuClockSource(&cpuClock);
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->Spent());
  EXPECT_GT(load->Used(), 0u);
  EXPECT_LT(load->Used(), load->Limit() / 2);
  EXPECT_EQ(Log(), Lines{});
  for (const char* id : {"bg", "chara", "spin"}) EXPECT_TRUE(engine->stage->root->Find(id)) << id;
  EXPECT_NE(engine->stage->root->Find("spin")->PeekBack()->GetRotate(), 0.0f);
  EXPECT_EQ(engine->saveData->pageBlocks[engine->currentMessageLayerName].size(), 2u);
}

}  // namespace
}  // namespace measured_budget
}  // namespace velmora
