// The checks of the blocks that the game holds after a load fire, naming the holder and
// the block: on a block that reads back through tag as another, and on a block of a load
// whose budget is spent, queued or held at the end of a tween or a sound. An empty block
// holds nothing.
#include "tests/fuzz/held_blocks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/slot_save_watch.h"

namespace velmora::fuzz {
namespace {

TEST(HeldBlocksTest, ABlockThatReadsBackAsAnotherIsFound) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  CVelmora& engine = watch.engine();
  EXPECT_EQ(UnreadableHeldBlockFinding(engine), "");
  engine.saveData->layerRecords["a"].push_back(CScriptBlock("lyprop", 0, {{"id", "a"}, {"left", "1,2\\"}}));
  engine.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = CScriptBlock();
  EXPECT_EQ(UnreadableHeldBlockFinding(engine), "");
  engine.saveData->layerRecords["a"].push_back(
      CScriptBlock("lyprop", 0, {{"id", "a"}, {"left", std::string("1\0,2", 4)}}));
  EXPECT_EQ(UnreadableHeldBlockFinding(engine),
            "a block from elsewhere reads back through tag as another: the layer records: [lyprop id=\"a\" "
            "left=\"1\\0,2\"]");
}

TEST(HeldBlocksTest, ABlockOfASpentBudgetIsFound) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  CVelmora& engine = watch.engine();
  CForeignLoads& loads = engine.foreignLoads;
  loads.EndLoadsInARow();
  const uint32_t within = loads.Begin("within.dat", CForeignLoadWork::kBudget, engine.TakenInputs());
  loads.EndLoadsInARow();
  const uint32_t spent = loads.Begin("spent.dat", 1, engine.TakenInputs());
  loads.EndLoadsInARow();
  loads.Find(spent).Charge(2);
  ASSERT_TRUE(loads.Find(spent).Spent());
  const auto held = [](uint32_t load, const std::string& command) {
    CScriptBlock block(command, 0, {{"name", "q"}, {"data", "1"}});
    if (command.empty()) block.params.clear();
    block.foreignLoad = load;
    return block;
  };
  engine.caret.queue.push_back(held(within, "var"));
  engine.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = held(spent, "");
  // A page that ran keeps its mark, to be weighed again where it is replayed.
  engine.saveData->pageBlocks["message0"].push_back(held(spent, "var"));
  EXPECT_EQ(SpentHeldBlockFinding(engine), "");
  engine.callStack.emplace_back("main.iet", 0).queue.push_back(held(spent, "var"));
  EXPECT_EQ(
      SpentHeldBlockFinding(engine),
      "a block that a spent budget refused is still held: a call frame's queue: [var data=\"1\" name=\"q\"]");
  engine.callStack.clear();
  engine.caret.queue.clear();
  engine.saveData->pageBlocks.clear();
}

// What a load left to run at the end of a tween or of a sound is held there, where the
// engine's drop looks: found once the load's budget is spent and the drop did not take it.
TEST(HeldBlocksTest, AnEndHandlerOfASpentBudgetIsFound) {
  struct Case {
    const char* what;
    std::vector<CScriptBlock> blocks;
    std::string found;
  };
  const auto calling = [](const std::string& command, CScriptBlock::Params params) {
    params["label"] = kSpentProbeLabel;
    params["call"] = "1";
    return CScriptBlock(command, 0, std::move(params));
  };
  const std::string kHeld = "a block that a spent budget refused is still held: ";
  const Case cases[] = {
      {"a tween",
       {CScriptBlock("lyc", 0, {{"id", "t"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        calling("lytween", {{"id", "t"}, {"param", "left"}, {"from", "0"}, {"to", "1"}, {"time", "100000"}})},
       kHeld + "the end of a tween: [lytween "},
      {"a sound",
       {CScriptBlock("seplay", 0, {{"id", "s"}, {"file", kLongerLoopSound}, {"loop", "1"}}),
        calling("setonsoundfinish", {{"id", "s"}, {"file", "main.iet"}})},
       kHeld + "the end of a sound: [setonsoundfinish "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    CVelmora& engine = watch.engine();
    CForeignLoads& loads = engine.foreignLoads;
    loads.EndLoadsInARow();
    const uint32_t load = loads.Begin("held.dat", CForeignLoadWork::kBudget, engine.TakenInputs());
    loads.EndLoadsInARow();
    for (CScriptBlock block : c.blocks) {
      block.foreignLoad = load;
      engine.ProcessTag(block, false);
    }
    EXPECT_EQ(SpentHeldBlockFinding(engine), "");
    // Spent, and what it left not dropped.
    loads.Find(load).Spend();
    const Finding found = SpentHeldBlockFinding(engine);
    EXPECT_EQ(found.substr(0, c.found.size()), c.found) << found;
    engine.DropSpentForeignBlocks();
    EXPECT_EQ(SpentHeldBlockFinding(engine), "");
  }
}

}  // namespace
}  // namespace velmora::fuzz
