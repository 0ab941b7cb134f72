// The loads that follow a load from elsewhere before the player's input take from its
// budget: a save that loads itself again and again runs out of it, and the game goes on
// after its load block.
#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "platform/clock/clock.h"
#include "platform/window/window_types.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

// The line of a load from elsewhere refused past the count of a row.
std::string PastTheCount() {
  return "外から来たセーブのロードが入力のないまま続けて16回を超えるため、読み込みません。";
}

// Moves the engine fixture's fake clock (its upvalue) by the milliseconds given: a
// write that takes that long to reach the disk.
int AdvanceClock(lua_State* L) {
  auto* clock = static_cast<platform::FakeClock*>(lua_touserdata(L, lua_upvalueindex(1)));
  clock->Advance(static_cast<uint32_t>(luaL_checkinteger(L, 1)));
  return 0;
}

// The line of a load in a row refused at a budget of `limit` nanoseconds.
std::string RefusedInARow(uint64_t limit) {
  return "外から来たセーブのロードに入力のないまま続くロードの処理時間が合計" +
         std::to_string(limit / 1000000) + "ミリ秒を超えるため、読み込みません。";
}

// The loads of a row within a budget of `limit`, each of which takes `cost`: the first
// one, whatever it costs, and every one that begins before the budget is spent (the
// load that passes it runs to its end).
int LoadsWithin(uint64_t limit, uint64_t cost) {
  return 1 + static_cast<int>(limit / cost);
}

class LoadsInARowTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // A save menu's load, with what the game does when it does not load.
    game.Write("main.iet",
               "*wait\n[stop]\n[jump label=wait]\n*again\n[load file=\"$slot\"]\n[var name=after "
               "data=1]\n[jump label=wait]\n*reload\n[load file=\"a.dat\"]\n[var name=after data=1]\n[jump "
               "label=wait]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    // Counts the loads of slot saves (a load reads the game-wide files too); ends the game
    // where they would run on for ever.
    ASSERT_FALSE(engine->lua->DoString(
        "loads = 0\n"
        "function counted(host, loaded)\n"
        "  if loaded.file == 'saveg.dat' or loaded.file == 'system.dat' then return end\n"
        "  loads = loads + 1\n"
        "  if loads >= 100 then host:tag{'exit'} end\n"
        "end"));
    // The game's own handler, which the saves from elsewhere leave as it is.
    engine->luaOnLoad = "counted";
    RunFrames(1);
    Log();
  }

  // A save whose cursor stands on the game's load block, which loads `slot`, with
  // `variables` of `bytes` bytes each.
  void WriteSelfLoadingSave(const std::string& name, const std::string& slot, Origin origin, size_t variables,
                            size_t bytes) {
    WriteAlteredSave(
        name,
        [&](CVelmora& e) {
          for (size_t i = 0; i < variables; ++i)
            e.variables->SetString("w" + std::to_string(i), std::string(bytes, 'w'));
          e.variables->SetString("slot", slot);
          e.Jump("main.iet", "again");
          e.SetState(CVelmora::RUNNING);
          e.luaOnLoad = "counted";
        },
        origin);
  }

  // What one load of the save from elsewhere `name` takes, every read of the processor
  // clock a step: loaded on its own, its load block finding no save to load.
  uint64_t CostOfOneLoad(const std::string& name) {
    cpuClock.SetStep(test::kStep);
    WriteAlteredSave(
        name,
        [](CVelmora& e) {
          e.variables->SetString("slot", "none.dat");
          e.Jump("main.iet", "again");
          e.SetState(CVelmora::RUNNING);
        },
        Origin::kForeign);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    RunFrames(1);
    const uint64_t cost = engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Used();
    engine->foreignLoads.EndLoadsInARow();
    engine->variables->Erase("after");
    CountedLoads();
    Log();
    return cost;
  }

  int CountedLoads() {
    lua_State* L = engine->lua->GetState();
    lua_getglobal(L, "loads");
    const int loads = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    EXPECT_FALSE(engine->lua->DoString("loads = 0"));
    return loads;
  }
};

// Every load of the row, the first one too, is charged what it took, measured: a save
// that loads itself runs out of its budget after as many loads as the budget holds, the
// first taken whatever it costs, and the game goes on after its load block.
TEST_F(LoadsInARowTest, ASaveThatLoadsItselfRunsOutOfItsBudgetAndTheGameGoesOn) {
  const uint64_t cost = CostOfOneLoad("self.dat");
  ASSERT_GT(cost, 0u);
  int fewer = 0;
  for (const uint64_t loadsInTheBudget : {0, 1, 5}) {
    SCOPED_TRACE(loadsInTheBudget);
    engine->foreignLoadBudget = loadsInTheBudget * cost + cost / 2;
    WriteSelfLoadingSave("self.dat", "self.dat", Origin::kForeign, 1, 16);
    // As the player's click would: putting the game back was a load of its own.
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "self.dat"}});
    RunFrames(1);
    const int loads = CountedLoads();
    EXPECT_GE(loads, LoadsWithin(engine->foreignLoadBudget, cost));
    EXPECT_LE(loads, LoadsWithin(engine->foreignLoadBudget, cost / 2));
    EXPECT_GT(loads, fewer);
    fewer = loads;
    EXPECT_EQ(Log(), Lines{"self.dat: " + RefusedInARow(engine->foreignLoadBudget)});
    EXPECT_EQ(engine->variables->GetInt("after"), 1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
    engine->foreignLoads.EndLoadsInARow();
    engine->variables->Erase("after");
  }
}

// However little its loads cost, a row stops at its count of loads from elsewhere
// after its first: a save that loads itself, two that load each other, one that loads
// itself through the player's own save, whose loads do not count. The count's refusal
// is logged once, and the game goes on after its load block.
TEST_F(LoadsInARowTest, LoadsFromElsewhereInARowStopAtTheCount) {
  struct Case {
    const char* what;
    // Each save, its origin and the save its cursor loads.
    std::vector<std::tuple<std::string, Origin, std::string>> saves;
    int loads;
    std::string refused;
  };
  const Case cases[] = {
      {"a save that loads itself", {{"self.dat", Origin::kForeign, "self.dat"}}, 17, "self.dat"},
      {"two that load each other",
       {{"a.dat", Origin::kForeign, "b.dat"}, {"b.dat", Origin::kForeign, "a.dat"}},
       17,
       "b.dat"},
      {"one that loads itself through the player's own save",
       {{"a.dat", Origin::kForeign, "own.dat"}, {"own.dat", Origin::kOwn, "a.dat"}},
       34,
       "a.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, origin, slot] : c.saves) WriteSelfLoadingSave(name, slot, origin, 1, 16);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", std::get<0>(c.saves.front())}});
    RunFrames(1);
    EXPECT_EQ(CountedLoads(), c.loads);
    EXPECT_EQ(Log(), Lines{c.refused + ": " + PastTheCount()});
    EXPECT_EQ(engine->variables->GetInt("after"), 1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
    engine->variables->Erase("after");
  }

  // The player's own saves after a load from elsewhere do not count: one that loads
  // itself goes on until the game's own end.
  WriteSelfLoadingSave("own.dat", "own.dat", Origin::kOwn, 1, 16);
  WriteSelfLoadingSave("foreign.dat", "own.dat", Origin::kForeign, 0, 0);
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "foreign.dat"}});
  RunFrames(1);
  EXPECT_EQ(CountedLoads(), 100);
  EXPECT_EQ(Log(), Lines{});
}

// A save of a few hundred bytes whose cursor stands on the game's own
// [load file="a.dat"], which loads it again: however fast its loads (the processor's
// clock stands still here, as on a machine too fast to measure them), the row stops at
// its count. The load past it is refused as an unreadable save is, its file read and
// nothing of it taken (the game's load handler does not hear of it), and the game goes
// on after its load block.
TEST_F(LoadsInARowTest, ASmallSaveThatTheGamesOwnLoadLoadsAgainStopsAtTheCount) {
  WriteAlteredSave(
      "a.dat",
      [](CVelmora& e) {
        e.Jump("main.iet", "reload");
        e.SetState(CVelmora::RUNNING);
        e.luaOnLoad = "counted";
      },
      Origin::kForeign);
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "a.dat"}});
  RunFrames(1);
  EXPECT_EQ(CountedLoads(), 1 + static_cast<int>(CForeignLoads::kMostLoadsInARow));
  EXPECT_EQ(Log(), Lines{"a.dat: " + PastTheCount()});
  EXPECT_EQ(engine->variables->GetInt("after"), 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);

  // After the player's input the save loads again, with a row of its own.
  engine->variables->Erase("after");
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "a.dat"}});
  RunFrames(1);
  EXPECT_EQ(CountedLoads(), 1 + static_cast<int>(CForeignLoads::kMostLoadsInARow));
  EXPECT_EQ(Log(), Lines{"a.dat: " + PastTheCount()});
  EXPECT_EQ(engine->variables->GetInt("after"), 1);
}

// Each load in a row is charged the write of the global data before it, as long as
// that write takes to reach the disk, which the processor's time does not see: here
// 100 ms a write, and a budget of 450 ms holds the first load (whose write is the
// game's own, before it), and four more.
TEST_F(LoadsInARowTest, TheWriteOfTheGlobalDataBeforeALoadInARowIsChargedItsWait) {
  lua_State* L = engine->lua->GetState();
  lua_pushlightuserdata(L, static_cast<platform::FakeClock*>(&clock));
  lua_pushcclosure(L, AdvanceClock, 1);
  lua_setglobal(L, "advance");
  ASSERT_FALSE(
      engine->lua->DoString("function slowWrite(host, saved)\n"
                            "  if saved.file == 'saveg.dat' then advance(100) end\n"
                            "end"));
  engine->luaOnSave = "slowWrite";
  engine->foreignLoadBudget = 450 * test::kStep;
  WriteAlteredSave(
      "self.dat",
      [](CVelmora& e) {
        e.variables->SetString("slot", "self.dat");
        e.Jump("main.iet", "again");
        e.SetState(CVelmora::RUNNING);
        e.luaOnLoad = "counted";
        e.luaOnSave = "slowWrite";
      },
      Origin::kForeign);
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "self.dat"}});
  RunFrames(1);
  EXPECT_EQ(CountedLoads(), 5);
  EXPECT_EQ(Log(), Lines{"self.dat: " + RefusedInARow(engine->foreignLoadBudget)});
  EXPECT_EQ(engine->variables->GetInt("after"), 1);
}

// The game's own load of a save right after a load loads it, whoever's the two saves
// are.
TEST_F(LoadsInARowTest, TheGamesOwnLoadRightAfterALoadLoadsTheSave) {
  for (const Origin first : {Origin::kOwn, Origin::kForeign}) {
    for (const Origin next : {Origin::kOwn, Origin::kForeign}) {
      SCOPED_TRACE(std::to_string(first == Origin::kOwn) + std::to_string(next == Origin::kOwn));
      WriteSelfLoadingSave("first.dat", "next.dat", first, 1, 16);
      WriteAlteredSave(
          "next.dat",
          [](CVelmora& e) {
            e.variables->SetString("which", "next");
            e.luaOnLoad = "counted";
          },
          next);
      engine->foreignLoads.EndLoadsInARow();
      Tag("load", {{"file", "first.dat"}});
      RunFrames(1);
      EXPECT_EQ(CountedLoads(), 2);
      EXPECT_EQ(Log(), Lines{});
      EXPECT_EQ(engine->variables->GetString("which"), "next");
      EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
      engine->variables->Erase("which");
    }
  }
}

// The player's own save that a load from elsewhere leads to counts too; loaded by
// itself, it is not weighed.
TEST_F(LoadsInARowTest, TheOwnSavesLoadedInARowCountAndAreNotWeighedOtherwise) {
  cpuClock.SetStep(test::kStep);
  engine->foreignLoadBudget = 30 * test::kStep;
  WriteSelfLoadingSave("own.dat", "own.dat", Origin::kOwn, 1, size_t{64} << 10);
  WriteSelfLoadingSave("foreign.dat", "own.dat", Origin::kForeign, 0, 0);
  Tag("load", {{"file", "foreign.dat"}});
  RunFrames(1);
  const int loads = CountedLoads();
  EXPECT_GE(loads, 3);
  EXPECT_LE(loads, 30);
  EXPECT_EQ(Log(), Lines{"own.dat: " + RefusedInARow(engine->foreignLoadBudget)});

  // Without a load from elsewhere before it, the own save loads itself until the game's
  // own end.
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  RunFrames(1);
  EXPECT_EQ(CountedLoads(), 100);
  EXPECT_EQ(Log(), Lines{});
}

// The load in a row that the budget refuses spends it: what the loads brought to run
// later (a key's handler, a block queued on a call frame) goes, as when a block spends
// it, so that the player's next save does not keep it and bring it back unweighed.
TEST_F(LoadsInARowTest, WhatTheLoadsLeftToRunLaterGoesWithTheBudget) {
  WriteAlteredSave(
      "self.dat",
      [](CVelmora& e) {
        e.variables->SetString("slot", "self.dat");
        e.Jump("main.iet", "again");
        e.SetState(CVelmora::RUNNING);
        e.pushHandlers[13] = CScriptBlock("setonpush", 0, {{"key", "13"}, {"label", "wait"}});
        e.callStack.assign(1, CCaret("main.iet", 0));
        e.callStack[0].queue.push_back(CScriptBlock("var", 0, {{"name", "q"}, {"data", "1"}}));
      },
      Origin::kForeign);
  cpuClock.SetStep(test::kStep);
  engine->foreignLoadBudget = 20 * test::kStep;
  Tag("load", {{"file", "self.dat"}});
  RunFrames(1);
  // Logged within the call frame, a step in.
  EXPECT_EQ(Log(), Lines{"  self.dat: " + RefusedInARow(engine->foreignLoadBudget)});
  EXPECT_TRUE(engine->pushHandlers.empty());
  ASSERT_EQ(engine->callStack.size(), 1u);
  EXPECT_TRUE(engine->callStack[0].queue.empty());
  Tag("save", {{"file", "own.dat"}});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  EXPECT_TRUE(engine->pushHandlers.empty());
  engine->callStack.clear();
}

// The player's input, taken by the game, ends the loads in a row: the next load has a
// budget of its own.
class LoadsAfterInputTest : public test::MainWindowScenario {
 protected:
  // The game waits for a click, and counts the waits passed.
  void SetUp() override {
    MainWindowScenario::SetUp();
    Start("*wait\n[@]\n[var name=passed data=$passed+1]\n[jump label=wait]\n");
    // The game as it is now, saved on another machine.
    {
      CSerializer state;
      Engine().saveData->WriteState(state, true);
      test::TempDir otherUser;
      test::ScopedEnv keyHome("XDG_DATA_HOME", otherUser.Native().c_str());
      ASSERT_FALSE(Engine().saveData->WriteSaveFile("elsewhere.dat", &state, 'S'));
    }
    // Room for the first load and one load in a row, which passes it: a third is
    // refused. A load in a row costs more than the first: the write of the global data
    // before it is charged too.
    cpuClock_.SetStep(test::kStep);
    Load();
    const uint64_t first = Engine().foreignLoads.LoadsInARow(Engine().TakenInputs())->Used();
    Load();
    const uint64_t inARow = Engine().foreignLoads.LoadsInARow(Engine().TakenInputs())->Used() - first;
    Engine().foreignLoads.EndLoadsInARow();
    Engine().foreignLoadBudget = first + inARow / 2;
  }
  platform::ScopedFakeCpuClock cpuClock_;
  // Loads the save from elsewhere; the log of that.
  Lines Load() {
    console_.lines.clear();
    Engine().ProcessTag(CScriptBlock("load", "file", "elsewhere.dat", 1), false);
    Lines lines = console_.lines;
    console_.lines.clear();
    return lines;
  }
};

TEST_F(LoadsAfterInputTest, AClickAKeyOrAWheelTurnTheGameTakesGivesTheNextLoadABudgetOfItsOwn) {
  struct Input {
    const char* what;
    std::function<void()> give;
  };
  const Input inputs[] = {
      {"a click", [this] { Click(platform::VK_LBUTTON); }},
      {"a key", [this] { Press(platform::VK_RETURN); }},
      {"a wheel turn", [this] { Wheel(-1.0f); }},
  };
  const Lines refused = {"elsewhere.dat: " + RefusedInARow(Engine().foreignLoadBudget) + "\n"};
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.what);
    EXPECT_EQ(Load(), Lines{});
    EXPECT_EQ(Load(), Lines{});
    EXPECT_EQ(Load(), refused);
    // Frames without input keep the loads in a row, also while the automatic mode or
    // the skip advances the game.
    const int32_t passed = Int("passed");
    Engine().SetAutoMode(true, true);
    Frames(80);
    Engine().SetAutoMode(false, true);
    Engine().SetCommandSkip(true, true);
    Frames(4);
    Engine().SetCommandSkip(false, true);
    EXPECT_GT(Int("passed"), passed + 2);
    EXPECT_EQ(Load(), refused);
    input.give();
  }
  EXPECT_EQ(Load(), Lines{});
}

}  // namespace
}  // namespace velmora
