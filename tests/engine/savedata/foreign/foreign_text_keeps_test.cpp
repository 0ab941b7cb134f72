// What the text that a save from elsewhere's blocks print keeps (its lines, blocks and
// characters, the copies of its glyphs: textkeeps.h) takes from the load's budget of
// pixels with its glyph pages: the unit or line that finds no room is not made and the
// rest of its block's text goes, the first such block is logged once a load, and later
// blocks run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/text/textkeeps.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<CScriptBlock>;

const char kPastBudget[] = "外から来たセーブのタグが作る画像が合わせて";

class ForeignTextKeepsTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    Run("[font height=480 width=400][stop]\n");
    Log();
  }
  // Loads a save from elsewhere whose cursor queue holds `blocks` within a budget of
  // pixels of `limit`, and runs the frames in which they run: what was logged.
  Lines LoadQueuing(const Blocks& blocks, int64_t limit) {
    WriteAlteredSave("q.dat", [&blocks](CVelmora& e) {
      e.saveData->layerRecords.clear();
      e.saveData->pageBlocks.clear();
      for (const CScriptBlock& block : blocks) e.caret.queue.push_back(block);
      e.SetState(CVelmora::RUNNING);
    });
    engine->saveData->replayBudgetLimit = limit;
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "q.dat"}});
    RunFrames(3);
    return Log();
  }
  CTextLayer& Layer() { return *engine->stage->currentMessageLayer; }
  const CReplayBudget& LoadsPixels() {
    return engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media().pixels;
  }
};

// A print of many characters and one of many line feeds, each in a budget that has room
// for the glyph page and some of the text: the text stops where the room ends, the load
// logs it once, and a block after them still makes its layer.
TEST_F(ForeignTextKeepsTest, TextPastTheBudgetIsNotMadeAndLaterBlocksRun) {
  std::string characters;
  for (int i = 0; i < 400; ++i) characters += test::kA;
  // The glyph page of the text's size and a hundred blocks' worth beside it.
  const int64_t limit =
      512 * 512 * 4 + 100 * (TextKeeps::kBlockBytes + TextKeeps::kCharacterBytes + 9 * 9 * 4);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"characters", characters},
      {"line feeds", test::kA + std::string(2000, '\n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The player's own save of the same prints it all.
    WriteAlteredSave(
        "own.dat",
        [&c](CVelmora& e) {
          e.saveData->pageBlocks.clear();
          e.caret.queue.push_back(CScriptBlock("print", 0, {{"data", c.text}}));
          e.SetState(CVelmora::RUNNING);
        },
        CSaveData::Origin::kOwn);
    Tag("load", {{"file", "own.dat"}});
    RunFrames(3);
    EXPECT_EQ(Log(), Lines{});
    const int32_t whole = Layer().GetCharacterCount() + static_cast<int32_t>(Layer().GetLines().size());
    EXPECT_GT(whole, 400);

    const Lines log = LoadQueuing(
        {CScriptBlock("print", 0, {{"data", c.text}}), CScriptBlock("print", 0, {{"data", c.text}}),
         CScriptBlock("lyc", 0, {{"id", "after"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}})},
        limit);
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind(std::string("q.dat: [print] ") + kPastBudget, 0), 0u) << log[0];
    EXPECT_LE(LoadsPixels().Used(), limit);
    const int32_t made = Layer().GetCharacterCount() + static_cast<int32_t>(Layer().GetLines().size());
    EXPECT_GT(made, 20);
    EXPECT_LT(made, whole);
    EXPECT_TRUE(engine->stage->root->FindLayer("after"));
  }
}

}  // namespace
}  // namespace velmora
