// What a save from elsewhere brought stays weighed in the saves the engine writes
// afterwards: the player's own save that the game makes where the cursor stood, and
// autosave.dat at a click wait and at the close. Each later load of such a save weighs
// those blocks against a budget of its own, under its name; the rest of the save is the
// player's own and comes back whole, unweighed. Ordinary saves go on as before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

// The line of a block of `save` that passed the budget `limit`.
std::string Spent(const std::string& save, const std::string& command, uint64_t limit) {
  return test::BudgetSpentLine(save, command, limit);
}

class MarkedBlocksTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // The game saves where a subroutine stands, as at an autosave of its own; a scene
    // sets a layer of its own with work of its own, and waits for a click.
    game.Write("main.iet",
               "*wait\n[stop]\n[jump label=wait]\n"
               "*own\n[save file=own.dat]\n[return]\n"
               "*scene\n[lyc id=g width=2 height=2 color=FF0000]\n"
               "[lyprop id=g left=" +
                   std::string(test::kComparisonsOfALongText) +
                   "]\n[autosave allow=$mode]\n[@]\n[jump label=wait]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Writes the save `name` of `origin` after `change`, with a text of a megabyte to
  // compare, and loads it within `budget`, as the player's click would.
  void LoadSave(const std::string& name, Origin origin, const std::function<void(CVelmora&)>& change,
                uint64_t budget = CForeignLoadWork::kBudget) {
    WriteAlteredSave(
        name,
        [&change](CVelmora& e) {
          e.variables->SetString("long", std::string(size_t{1} << 20, 'a'));
          change(e);
        },
        origin);
    LoadAtClick(name, budget);
  }
  // Loads `name` after the player's click, within `budget`, every read of the processor
  // clock a step from then on.
  void LoadAtClick(const std::string& name, uint64_t budget) {
    engine->foreignLoadBudget = budget;
    cpuClock.SetStep(test::kStep);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
  }
};

// The cursor stands on the game's own save in a subroutine, and the caller's frame
// queues blocks of the save's that run once it returns: every later load of the
// player's save weighs them, as the load of the save from elsewhere did; had the player's
// own game queued them, they run unweighed.
TEST_F(MarkedBlocksTest, BlocksFromElsewhereInTheGamesOwnSaveAreWeighedAtEveryLoad) {
  for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(origin == Origin::kForeign ? "after a save from elsewhere" : "the player's own game");
    LoadSave(
        "h.dat", origin,
        [](CVelmora& e) {
          // As a call block running leaves its caller.
          e.caret.SetStatus(CVelmora::RUNNING);
          ASSERT_FALSE(e.Call("main.iet", "own"));
          for (int i = 0; i < 12; ++i)
            e.callStack.back().queue.push_back(
                CScriptBlock("var", 0, {{"name", "r"}, {"data", test::kComparisonsOfALongText}}));
        },
        test::kBudgetBelowTheComparisons);
    RunFrames(2);
    EXPECT_EQ(Log(), origin == Origin::kForeign ? Lines{Spent("h.dat", "var", engine->foreignLoadBudget)}
                                                : Lines{});
    engine->variables->Erase("r");
    for (int load = 0; load < 2; ++load) {
      SCOPED_TRACE(load);
      LoadAtClick("own.dat", test::kBudgetBelowTheComparisons);
      RunFrames(2);
      if (origin == Origin::kForeign) {
        EXPECT_EQ(Log(), Lines{Spent("own.dat", "var", engine->foreignLoadBudget)});
        EXPECT_EQ(engine->variables->Find("r"), nullptr);
      } else {
        EXPECT_EQ(Log(), Lines{});
        EXPECT_EQ(engine->variables->GetString("r"), "1");
      }
      engine->variables->Erase("r");
    }
  }
}

// A block from elsewhere that changes a record of the game's own layer (a property
// folded into the record, the resting place of a tween) leaves that record marked in the
// player's save, and weighed when it loads; the same blocks of the player's own game
// leave it unmarked.
TEST_F(MarkedBlocksTest, ARecordThatABlockFromElsewhereChangedStaysMarked) {
  game.Write("records.iet",
             "*records\n[lyc id=g width=2 height=2 color=FF0000]\n[lyprop id=g left=1]\n[return]\n");
  const struct {
    const char* what;
    CScriptBlock block;
  } changes[] = {
      {"a property", CScriptBlock("lyprop", 0, {{"id", "g"}, {"left", "5"}})},
      {"a tween", CScriptBlock("lytween", 0,
                               {{"id", "g"}, {"param", "left"}, {"from", "0"}, {"to", "9"}, {"time", "10"}})},
  };
  for (const auto& change : changes) {
    for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
      SCOPED_TRACE(std::string(change.what) +
                   (origin == Origin::kForeign ? " from elsewhere" : " of the player's"));
      // The game makes its layer's records, then the save's block runs.
      LoadSave("h.dat", origin, [&change](CVelmora& e) {
        e.saveData->layerRecords.erase("g");
        e.caret.SetStatus(CVelmora::RUNNING);
        ASSERT_FALSE(e.Call("records.iet", "records"));
        e.callStack.back().queue.push_back(change.block);
      });
      RunFrames(3);
      Tag("save", {{"file", "own.dat"}});
      LoadAtClick("own.dat", CForeignLoadWork::kBudget);
      const std::vector<CScriptBlock>& records = engine->saveData->layerRecords.at("g");
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[1].command, "lyprop");
      EXPECT_EQ(records[1].foreignLoad != 0, origin == Origin::kForeign);
      EXPECT_EQ(records[0].foreignLoad, 0u);
      EXPECT_EQ(Log(), Lines{});
    }
  }
}

// autosave.dat written at a click wait (mode 2, beside the game) and at the close (mode
// 1) after a save from elsewhere keeps the marks of its records, whose work a later load
// weighs, and brings the game's own record whole, unweighed; one written without a save
// from elsewhere brings both unweighed.
TEST_F(MarkedBlocksTest, TheAutosaveKeepsTheMarksAndBringsTheRestWhole) {
  struct Case {
    const char* what;
    Origin origin;
    int mode;
  };
  const Case cases[] = {
      {"at a click wait after a save from elsewhere", Origin::kForeign, 2},
      {"at the close after a save from elsewhere", Origin::kForeign, 1},
      {"at a click wait without one", Origin::kOwn, 2},
      {"at the close without one", Origin::kOwn, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadSave("h.dat", c.origin, [&c](CVelmora& e) {
      e.saveData->layerRecords["w"] = {
          CScriptBlock("lyc", 0, {{"id", "w"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
          CScriptBlock("lyprop", 0, {{"id", "w"}, {"top", test::kComparisonsOfALongText}})};
      e.variables->SetInt("mode", c.mode);
      e.Jump("main.iet", "scene");
      e.SetState(CVelmora::RUNNING);
    });
    RunFrames(2);
    ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
    if (c.mode == 1) engine->AutosaveOnClose();
    CSaveFileQueue::WaitForAll();
    EXPECT_EQ(Log(), Lines{});
    LoadAtClick("autosave.dat", test::kBudgetBelowTheComparisons);
    const auto& records = engine->saveData->layerRecords;
    // A record that the budget refused leaves the records.
    EXPECT_EQ(records.at("w").size(), c.origin == Origin::kForeign ? 1u : 2u);
    EXPECT_EQ(records.at("g").size(), 2u);
    EXPECT_EQ(Log(), c.origin == Origin::kForeign
                         ? Lines{Spent("autosave.dat", "lyprop", engine->foreignLoadBudget)}
                         : Lines{});
  }
}

// An ordinary scene (a picture, a layer over it, a page of text) saved elsewhere loads
// and shows as it was; saved again by the player and loaded, it shows the same, its
// blocks from elsewhere well within their budget.
class MarkedSceneTest : public test::OnBothRenderers<MarkedBlocksTest> {};

TEST_P(MarkedSceneTest, AnOrdinarySceneFromElsewhereShowsAsItWasAfterThePlayerSavesIt) {
  game.Write("bg.png", test::FlatPng(16, 16, false, 0x60));
  LoadSave("scene.dat", Origin::kForeign, [](CVelmora& e) {
    e.saveData->layerRecords["bg"] = {
        CScriptBlock("lyc", 0, {{"id", "bg"}, {"file", "bg.png"}}),
        CScriptBlock("lyprop", 0, {{"id", "bg"}, {"left", "200"}, {"top", "200"}})};
    e.saveData->layerRecords["fg"] = {
        CScriptBlock("lyc", 0, {{"id", "fg"}, {"width", "4"}, {"height", "4"}, {"color", "00FF00"}}),
        CScriptBlock("lyprop", 0, {{"id", "fg"}, {"left", "208"}, {"top", "208"}})};
    e.saveData->pageBlocks[e.currentMessageLayerName] = {
        CScriptBlock("print", 0, {{"data", "\x82\xa0\x82\xa2"}})};
  });
  for (const char* save : {"scene.dat", "own.dat"}) {
    SCOPED_TRACE(save);
    if (std::string(save) == "own.dat") {
      Tag("save", {{"file", "own.dat"}});
      LoadAtClick("own.dat", CForeignLoadWork::kBudget);
    }
    EXPECT_EQ(Log(), Lines{});
    engine->stage->Flip();
    engine->Draw();
    EXPECT_EQ(ScreenPixel(202, 202), 0x606060);
    EXPECT_EQ(ScreenPixel(209, 209), 0x00FF00);
    EXPECT_EQ(engine->saveData->pageBlocks[engine->currentMessageLayerName].size(), 1u);
  }
}

}  // namespace
INSTANTIATE_TEST_SUITE_P(Renderers, MarkedSceneTest, test::BothRenderers(), test::RendererName);

}  // namespace velmora
