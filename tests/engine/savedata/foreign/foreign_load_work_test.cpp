// The blocks that a save from elsewhere brings back share one budget of work, and a
// load's blocks give way to a request to end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"
#include "tests/support/save_bombs.h"

namespace velmora {
namespace {

using Origin = CSaveData::Origin;

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr int kBlocks = 10;

class ForeignLoadWorkTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // Saved while running at the first stop, the game runs its queue and then stops.
    game.Write("main.iet", "[stop]\n[stop]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // How many of the results r0, r1, ... the queued blocks set, in order.
  int ResultsSet() {
    int set = 0;
    while (set < kBlocks && engine->variables->Find("r" + std::to_string(set))) ++set;
    for (int i = set; i < kBlocks; ++i)
      EXPECT_EQ(engine->variables->Find("r" + std::to_string(i)), nullptr) << i;
    return set;
  }
};

// Each queued block compares texts of a megabyte ten times: about 10 MiB of work, well
// within a parameter's bound, which takes eleven steps of the clock. With a budget of
// two such blocks and a little more, two of them run; the third passes the budget
// as it works, stops, and goes with every later one, in one line that names the save.
// The player's own blocks read no clock.
TEST_F(ForeignLoadWorkTest, TheBlocksAForeignSaveBringsShareOneBudgetAndTheOwnSavesAreNotWeighed) {
  const auto queueComparisons = [](CVelmora& game) {
    game.variables->SetString("long", std::string(kMegabyte, 'a'));
    game.caret.SetStatus(CVelmora::RUNNING);
    for (int i = 0; i < kBlocks; ++i)
      game.caret.queue.push_back(CScriptBlock(
          "var", 1, {{"name", "r" + std::to_string(i)}, {"data", test::kComparisonsOfALongText}}));
  };
  // The own save first: a load that follows one from elsewhere takes from its budget.
  for (const Origin origin : {Origin::kOwn, Origin::kForeign}) {
    const bool foreign = origin == Origin::kForeign;
    SCOPED_TRACE(foreign ? "foreign" : "own");
    WriteAlteredSave("queued.dat", queueComparisons, origin);
    engine->foreignLoadBudget = 2 * test::kComparisonsCost + 5 * test::kStep;
    Tag("load", {{"file", "queued.dat"}});
    cpuClock.SetStep(test::kStep);
    const uint64_t reads = cpuClock.reads();
    RunFrames(2);
    cpuClock.SetStep(0);
    EXPECT_TRUE(engine->caret.queue.empty());
    EXPECT_EQ(ResultsSet(), foreign ? 2 : kBlocks);
    EXPECT_EQ(Log(), foreign ? std::vector<std::string>{test::BudgetSpentLine("queued.dat", "var",
                                                                              engine->foreignLoadBudget)}
                             : std::vector<std::string>());
    if (!foreign) {
      EXPECT_EQ(cpuClock.reads(), reads);
    }
    // The game's own blocks are not weighed, even once the save's are spent.
    for (int i = 0; i < 3; ++i) Tag("var", {{"name", "own"}, {"data", test::kComparisonsOfALongText}});
    EXPECT_EQ(engine->variables->GetString("own"), "1");
    EXPECT_EQ(Log(), std::vector<std::string>());
    for (int i = 0; i < kBlocks; ++i) engine->variables->Erase("r" + std::to_string(i));
  }
}

// A block from elsewhere has a bound of its own, far below the game's: the words it
// compiles hold a few megabytes at the most. A sum of 131,072 ones, which a block of the
// game's compiles and runs, passes it: the block does not run, and the budget goes on.
TEST_F(ForeignLoadWorkTest, ABlockFromElsewhereCompilesWithinABoundOfItsOwn) {
  const auto queueSums = [](CVelmora& game) {
    game.variables->SetString("e", test::RepeatedTerms("1", "+", 131072));
    game.caret.SetStatus(CVelmora::RUNNING);
    game.caret.queue.push_back(CScriptBlock("var", 1, {{"name", "r0"}, {"data", "$$e"}}));
    game.caret.queue.push_back(CScriptBlock("var", 1, {{"name", "r1"}, {"data", "$e"}}));
  };
  struct Case {
    Origin origin;
    std::string sum;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {Origin::kOwn, "131072", {}},
      {Origin::kForeign,
       "",
       {"main.iet(1): [var] タグの式と処理の量が合わせて" + std::to_string(CForeignLoadWork::kBlockBound) +
        "バイトを超えるため、タグを実行しません。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin == Origin::kOwn ? "own" : "foreign");
    WriteAlteredSave("sums.dat", queueSums, c.origin);
    Tag("load", {{"file", "sums.dat"}});
    RunFrames(2);
    EXPECT_TRUE(engine->caret.queue.empty());
    EXPECT_EQ(engine->variables->GetString("r0"), c.sum);
    EXPECT_EQ(engine->variables->GetString("r1"), test::RepeatedTerms("1", "+", 131072));
    EXPECT_EQ(Log(), c.log);
    engine->variables->Erase("r0");
    engine->variables->Erase("r1");
  }
}

TEST_F(ForeignLoadWorkTest, ALoadsBlocksGiveWayToARequestToEndTheProgram) {
  WriteAlteredSave("layer.dat", [](CVelmora& game) {
    game.saveData->layerRecords["shown"] = {
        CScriptBlock("lyc", 1, {{"id", "shown"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}})};
  });
  for (bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing" : "not closing");
    if (closing) platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
    Tag("load", {{"file", "layer.dat"}});
    platform::DiscardPendingMessages();
    EXPECT_EQ(engine->stage->root->Find("shown") != nullptr, !closing);
  }
}

}  // namespace
}  // namespace velmora
