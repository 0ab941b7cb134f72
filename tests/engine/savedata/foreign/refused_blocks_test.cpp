// What the budget of a save from elsewhere refused leaves the game's state, so that the
// next save, which the engine marks as the player's own, does not bring it back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"

namespace velmora {
namespace refused_blocks {
namespace {

using Origin = CSaveData::Origin;

// About 10 MiB of work, past kSmallBudget with a load's own work.
constexpr const char* kCostly = test::kComparisonsOfALongText;
constexpr uint64_t kSmallBudget = test::kBudgetBelowTheComparisons;

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 0, std::move(params));
}

struct Case {
  const char* what;
  // Puts the costly block where the save holds it.
  std::function<void(CVelmora&)> hold;
  // Whether the game still holds it.
  std::function<bool(CVelmora&)> held;
};

bool HasCostlyBlock(const std::vector<CScriptBlock>& blocks, const std::string& key) {
  for (const CScriptBlock& block : blocks) {
    auto value = block.params.find(key);
    if (value != block.params.end() && value->second == kCostly) return true;
  }
  return false;
}

const Case kCases[] = {
    {"a layer record",
     [](CVelmora& e) {
       e.saveData->layerRecords["a"] = {
           Block("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
           Block("lyprop", {{"id", "a"}, {"left", kCostly}})};
     },
     [](CVelmora& e) { return HasCostlyBlock(e.saveData->layerRecords["a"], "left"); }},
    {"a page block",
     [](CVelmora& e) {
       e.saveData->pageBlocks[""] = {Block("print", {{"data", "a"}}), Block("print", {{"data", kCostly}})};
     },
     [](CVelmora& e) { return HasCostlyBlock(e.saveData->pageBlocks[""], "data"); }},
    {"a setting of the page's start",
     [](CVelmora& e) {
       e.saveData->pageStartSettings[""] = Block("indent", {{"char", kCostly}});
     },
     [](CVelmora& e) { return e.saveData->pageStartSettings.count("") != 0; }},
    {"the music",
     [](CVelmora& e) {
       e.saveData->musicRecorded = true;
       e.saveData->musicBlock = Block("splay", {{"file", "none.ogg"}, {"loop", "1"}, {"gain", kCostly}});
     },
     [](CVelmora& e) { return e.saveData->musicRecorded; }},
    {"a looping sound",
     [](CVelmora& e) {
       e.saveData->soundEffectBlocks["x"] =
           Block("seplay", {{"id", "x"}, {"file", "none.ogg"}, {"loop", "1"}, {"gain", kCostly}});
     },
     [](CVelmora& e) { return e.saveData->soundEffectBlocks.count("x") != 0; }},
    {"a block queued on a call's frame when a queued block spent the budget",
     [](CVelmora& e) {
       e.callStack.assign(1, CCaret("main.iet", 0));
       e.callStack[0].queue.push_back(Block("var", {{"name", "q"}, {"data", "1"}}));
       e.caret.queue.push_back(Block("var", {{"name", "r"}, {"data", kCostly}}));
       e.SetState(CVelmora::RUNNING);
     },
     [](CVelmora& e) { return !e.callStack.empty() && !e.callStack[0].queue.empty(); }},
};

class RefusedBlocksTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "*wait\n[stop]\n[jump label=wait]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Loads the case's save of `origin` within the budget `work`, every read of the
  // processor clock a step, and runs the frames after it; whether the game holds the costly block
  // then.
  bool HeldAfterLoad(const Case& c, Origin origin, uint64_t work) {
    WriteAlteredSave(
        "h.dat",
        [&c](CVelmora& e) {
          e.variables->SetString("long", std::string(size_t{1} << 20, 'a'));
          c.hold(e);
        },
        origin);
    engine->foreignLoadBudget = work;
    cpuClock.SetStep(test::kStep);
    // As the player's click before the load would: it is no load in a row.
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "h.dat"}});
    RunFrames(2);
    Log();
    return c.held(*engine);
  }
};

TEST_F(RefusedBlocksTest, WhatTheBudgetRefusedIsNotInTheNextSaveThePlayerMakes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(HeldAfterLoad(c, Origin::kForeign, kSmallBudget));
    // The player saves and loads that again: nothing comes back.
    Tag("save", {{"file", "own.dat"}});
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "own.dat"}});
    RunFrames(2);
    EXPECT_FALSE(c.held(*engine));
    EXPECT_EQ(engine->variables->Find("r"), nullptr);
    Log();
  }
}

// Beside it: what ran stays, and the player's own save is not weighed.
TEST_F(RefusedBlocksTest, WhatRanStaysAndTheOwnSaveKeepsEverything) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(HeldAfterLoad(c, Origin::kForeign, CForeignLoadWork::kBudget));
    EXPECT_TRUE(HeldAfterLoad(c, Origin::kOwn, kSmallBudget));
  }
}

}  // namespace
}  // namespace refused_blocks
}  // namespace velmora
