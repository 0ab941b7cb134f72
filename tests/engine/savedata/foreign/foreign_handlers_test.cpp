// What a save from elsewhere leaves to run later (the handler of a tween's end, an
// event, a key, a click on a layer, a block it runs through tag, one that the game's Lua
// queues while it runs, a block queued behind a wait) is weighed against its load's
// budget whenever it runs, and the player's own saves are not weighed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

constexpr uint64_t kSmallBudget = test::kBudgetBelowTheComparisons;
constexpr const char* kComparisons = test::kComparisonsOfALongText;

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 0, std::move(params));
}

// A handler that stores r: the comparisons, given as they are to an event block or a
// key (which keep their parameters unexpanded), or through the variable "h" to a block
// the load replays (whose "$" parameters expand as it replays).
CScriptBlock::Params Handler(bool replayed) {
  return {{"handler", "var"}, {"name", "r"}, {"data", replayed ? "$h" : kComparisons}};
}

struct Case {
  const char* what;
  // What the save holds besides the variables.
  std::function<void(CVelmora&)> save;
  // What the player or the game does after the load, before the frames run.
  std::function<void(CVelmora&)> trigger;
};

class ForeignHandlersTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // The game runs a text through tag where the save's block stands, and its Lua queues
    // a block of the handler's text. Its scripts hold the very handlers of the layer
    // records, which a record from elsewhere keeps only so.
    game.Write("main.iet",
               "[lua]\nfunction requeue(h) h:enqueueTag{'var', name='r', data=h:var('h')} end\n[/lua]\n"
               "*wait\n[stop]\n[jump label=wait]\n"
               "*held\n[lytween id=a param=left from=0 to=4 time=32 handler=var name=r data=\"$h\"]\n"
               "[setonclick id=b handler=var name=r data=\"$h\"]\n"
               "*own\n[tag data=\"$text\"]\n[calllua function=requeue]\n");
    StartAfresh();
  }
  // A fresh game, without what the last load brought: what came from elsewhere stays
  // weighed in the player's saves.
  void StartAfresh() {
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Loads the case's save of `origin` within the budget `work`, every read of the
  // processor clock a step, runs what sets its handler off, and tells whether the handler stored r;
  // the log in `log`.
  bool HandlerRan(const Case& c, Origin origin, uint64_t work, Lines& log) {
    StartAfresh();
    WriteAlteredSave(
        "h.dat",
        [&c](CVelmora& e) {
          e.variables->SetString("long", std::string(size_t{1} << 20, 'a'));
          e.variables->SetString("h", kComparisons);
          e.variables->SetString("text", std::string("var,name,r,data,") + kComparisons);
          c.save(e);
        },
        origin);
    engine->foreignLoadBudget = work;
    cpuClock.SetStep(test::kStep);
    // As the player's click before the load would: it is no load in a row.
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "h.dat"}});
    EXPECT_EQ(Log(), Lines{});
    c.trigger(*engine);
    RunFrames(4);
    log = Log();
    const bool ran = engine->variables->Find("r") != nullptr;
    if (ran) {
      EXPECT_EQ(engine->variables->GetString("r"), "1");
    }
    engine->variables->Erase("r");
    return ran;
  }
};

const Case kCases[] = {
    {"the end of a tween of a layer record",
     [](CVelmora& e) {
       CScriptBlock::Params tween = Handler(true);
       for (const auto& [key, value] :
            CScriptBlock::Params{{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}})
         tween[key] = value;
       e.saveData->layerRecords["a"] = {
           Block("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
           Block("lytween", tween)};
     },
     [](CVelmora&) {}},
    {"a click on a layer of the records",
     [](CVelmora& e) {
       CScriptBlock::Params click = Handler(true);
       click["id"] = "b";
       e.saveData->layerRecords["b"] = {
           Block("lyc", {{"id", "b"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
           Block("setonclick", click)};
     },
     [](CVelmora& e) { e.stage->root->Find("b")->GetEventHandler(ILayer::EVENT_CLICK)(); }},
    {"an event block",
     [](CVelmora& e) {
       e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = Block("setonautomodein", Handler(false));
     },
     [](CVelmora& e) {
       e.SetAutoMode(true, true);
       e.SetAutoMode(false, true);
     }},
    {"a key's handler",
     [](CVelmora& e) {
       CScriptBlock::Params push = Handler(false);
       push["key"] = "13";
       e.pushHandlers[13] = Block("setonpush", push);
     },
     // What the wait does when the key is pressed.
     [](CVelmora& e) { e.JumpTo(e.pushHandlers.at(13)); }},
    {"a block that a queued block runs through tag",
     [](CVelmora& e) {
       e.caret.queue.push_back(Block("tag", {{"data", "$text"}}));
       e.SetState(CVelmora::RUNNING);
     },
     [](CVelmora&) {}},
    {"a block that the game's Lua queues for a queued block",
     [](CVelmora& e) {
       e.caret.queue.push_back(Block("calllua", {{"function", "requeue"}}));
       e.SetState(CVelmora::RUNNING);
     },
     [](CVelmora&) {}},
    {"a block queued behind a wait",
     [](CVelmora& e) {
       e.caret.queue.push_back(Block("wait", {{"time", "20"}}));
       e.caret.queue.push_back(Block("var", {{"name", "r"}, {"data", kComparisons}}));
       e.SetState(CVelmora::RUNNING);
     },
     [](CVelmora&) {}},
};

TEST_F(ForeignHandlersTest, WhatAForeignSaveLeavesToRunLaterIsWeighedAgainstItsLoadsBudget) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Within the budget, the handler from another machine runs as the game's would.
    Lines log;
    EXPECT_TRUE(HandlerRan(c, Origin::kForeign, CForeignLoadWork::kBudget, log));
    EXPECT_EQ(log, Lines{});
    // Past it, it does not, however late it runs.
    EXPECT_FALSE(HandlerRan(c, Origin::kForeign, kSmallBudget, log));
    EXPECT_EQ(log.size(), 1u);
    for (const std::string& line : log)
      EXPECT_NE(line.find(test::BudgetSpentLine("h.dat", "var", engine->foreignLoadBudget)),
                std::string::npos)
          << line;
    // The player's own save is not weighed.
    EXPECT_TRUE(HandlerRan(c, Origin::kOwn, kSmallBudget, log));
    EXPECT_EQ(log, Lines{});
  }
}

// A handler that outlives its load (as a request's does, whose answer may come after the
// next load) is weighed against the budget of the load that brought it, whatever loads
// came since and whatever budget they have.
TEST_F(ForeignHandlersTest, AHandlerThatOutlivesItsLoadIsWeighedAgainstThatLoadsBudget) {
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.variables->SetString("long", std::string(size_t{1} << 20, 'a'));
    kCases[2].save(e);
  });
  engine->foreignLoadBudget = kSmallBudget;
  cpuClock.SetStep(test::kStep);
  Tag("load", {{"file", "h.dat"}});
  const CScriptBlock outlived = engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN];
  engine->foreignLoadBudget = CForeignLoadWork::kBudget;
  for (const Origin later : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(later == Origin::kOwn ? "after the player's own save" : "after another from elsewhere");
    WriteAlteredSave(
        "later.dat", [](CVelmora&) {}, later);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "later.dat"}});
    Log();
    engine->JumpTo(outlived);
    RunFrames(2);
    EXPECT_EQ(engine->variables->Find("r"), nullptr);
  }
  EXPECT_EQ(engine->foreignLoads.Find(outlived.foreignLoad).SaveName(), "h.dat");
  EXPECT_TRUE(engine->foreignLoads.Find(outlived.foreignLoad).Spent());
  // The same handler of the game's own runs there.
  CScriptBlock own = outlived;
  own.foreignLoad = 0;
  engine->JumpTo(own);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetString("r"), "1");
}

}  // namespace
}  // namespace velmora
