// The player's data that outlives every slot (the game-wide "g." variables of
// saveg.dat and the settings, "s.", of system.dat) is not a save's to change: the var
// blocks that a save from elsewhere brings change no such variable and erase no
// variable at all, and no save's variables bring such names (nor "t." ones). The game's
// own blocks, and those of the player's own saves, change them as ever.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

const char kPlayerDataKept[] =
    "p.dat: [var] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。";
const char kEraseAllDropped[] =
    "p.dat: [var] 外から来たセーブのタグのため、すべての変数の削除を実行しません。";

class PlayerDataTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // Saved while running at the first stop, the game runs its queue and then stops.
    game.Write("main.iet", "[stop]\n[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    // The player's data, in its files too: a load reads them again.
    engine->variables->SetString("g.ending", "seen");
    engine->variables->SetString("g.cg.1", "1");
    engine->variables->SetString("s.volume", "80");
    engine->saveData->SaveGlobalData(true);
    Log();
  }

  Lines Load() {
    Tag("load", {{"file", "p.dat"}});
    RunFrames(2);
    return Log();
  }

  // The player's data as it was set up.
  bool PlayerDataKept() {
    return engine->variables->GetString("g.ending") == "seen" &&
           engine->variables->GetString("g.cg.1") == "1" &&
           engine->variables->GetString("s.volume") == "80" && !engine->variables->Find("g.e.size") &&
           !engine->variables->Find("g.e.0") && !engine->variables->Find("s.list.size");
  }
};

// Blocks queued on a save's cursor that write, delete and list into the player's data by
// their names, with the pieces of an explode and the items of a listing among them, and
// one that deletes every variable. A save from elsewhere changes none of it, but sets its
// other variables as before; each refusal is logged once per load, however many blocks
// meet it. The player's own save changes what its blocks say.
TEST_F(PlayerDataTest, TheVarBlocksOfASaveFromElsewhereChangeNoneOfThePlayersData) {
  const std::vector<CScriptBlock> queued = {
      CScriptBlock("var", 1, {{"name", "g.ending"}, {"data", "forged"}}),
      CScriptBlock("var", 1, {{"name", "s.volume"}, {"data", "0"}}),
      CScriptBlock("var", 1, {{"name", "g"}, {"system", "delete"}}),
      CScriptBlock("var", 1, {{"name", "s.volume"}, {"system", "delete"}}),
      CScriptBlock("var", 1, {{"name", "g.e"}, {"system", "explode"}, {"source", "a,b"}}),
      CScriptBlock("var", 1, {{"name", "s.list"}, {"system", "get_message_tags"}}),
      CScriptBlock("var", 1, {{"name", "g.new"}, {"system", "random"}}),
      CScriptBlock("var", 1, {{"system", "delete"}}),
      CScriptBlock("var", 1, {{"name", "own.e"}, {"system", "explode"}, {"source", "a,b"}}),
      CScriptBlock("var", 1, {{"name", "gs"}, {"data", "not the player's"}}),
  };
  const auto queue = [&queued](CVelmora& e) {
    e.variables->SetString("kept", "yes");
    e.caret.SetStatus(CVelmora::RUNNING);
    for (const CScriptBlock& block : queued) e.caret.queue.push_back(block);
  };
  WriteAlteredSave("p.dat", queue, Origin::kForeign);
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(Load(), (Lines{kPlayerDataKept, kEraseAllDropped}));
    EXPECT_TRUE(engine->caret.queue.empty());
    EXPECT_TRUE(PlayerDataKept());
    EXPECT_EQ(engine->variables->Find("g.new"), nullptr);
    EXPECT_EQ(engine->variables->GetString("kept"), "yes");
    EXPECT_EQ(engine->variables->GetInt("own.e.size"), 2);
    EXPECT_EQ(engine->variables->GetString("gs"), "not the player's");
    // The status the engine sets for a load is set as before.
    EXPECT_NE(engine->variables->Find("s.current_message_layer"), nullptr);
  }

  WriteAlteredSave("p.dat", queue, Origin::kOwn);
  EXPECT_EQ(Load(), Lines{});
  EXPECT_EQ(engine->variables->Find("g.ending"), nullptr);
  EXPECT_EQ(engine->variables->Find("kept"), nullptr);
  EXPECT_EQ(engine->variables->GetInt("own.e.size"), 2);
}

// The player's data as the next start of the game finds it: what the game holds is
// written as at its end, and a new game reads it back.
std::map<std::string, std::string> AtTheNextStart(CVelmora& engine, const std::vector<std::string>& names) {
  engine.saveData->SaveGlobalData(true);
  CSaveFileQueue::WaitForAll();
  engine.Init();
  std::map<std::string, std::string> found;
  for (const std::string& name : names)
    found[name] = engine.variables->Find(name) ? engine.variables->GetString(name) : "<none>";
  return found;
}

// A save from elsewhere whose backlog page holds `annotation`, queuing `queued`.
std::function<void(CVelmora&)> BacklogSave(const std::string& annotation,
                                           const std::vector<CScriptBlock>& queued) {
  return [annotation, queued](CVelmora& e) {
    e.backlog->Record(*e.stage->currentMessageLayer, {}, {CScriptBlock("print", "data", "a", 1)}, false,
                      annotation);
    e.caret.SetStatus(CVelmora::RUNNING);
    for (const CScriptBlock& block : queued) e.caret.queue.push_back(block);
  };
}

const char kBacklogLayerKept[] =
    "p.dat: [backloglayer] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。";

// The blocks a save from elsewhere queues that write the backlog's state into variables
// the player's data holds, or would create there: neither the game nor its files change,
// at the next start neither; the refusal is logged once, naming the tag.
TEST_F(PlayerDataTest, TheBacklogsStateGoesIntoNoneOfThePlayersData) {
  struct Case {
    const char* what;
    std::vector<CScriptBlock> queued;
  };
  const Case cases[] = {
      {"a page's annotation and the page count",
       {CScriptBlock("backloglayer", 1, {{"page", "0"}, {"get_page_annotation", "g.route"}}),
        CScriptBlock("backloglayer", 1, {{"get_page_size", "s.volume"}})}},
      {"the page shown, which none is",
       {CScriptBlock("backloglayer", 1, {{"get_displayed_page_min", "s.volume"}}),
        CScriptBlock("backloglayer", 1, {{"get_displayed_page_max", "g.ending"}})}},
  };
  const std::vector<std::string> names = {"g.route", "g.ending", "s.volume"};
  const std::map<std::string, std::string> held = {
      {"g.route", "<none>"}, {"g.ending", "seen"}, {"s.volume", "80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAlteredSave("p.dat", BacklogSave("the save's text", c.queued));
    EXPECT_EQ(Load(), Lines{kBacklogLayerKept});
    EXPECT_TRUE(engine->caret.queue.empty());
    EXPECT_TRUE(PlayerDataKept());
    EXPECT_EQ(AtTheNextStart(*engine, names), held);
  }
}

// A text at the limit copied into six game-wide names would make saveg.dat too large to
// write, and the game's own progress after the load would be lost with it. None is
// copied: the progress the game records afterwards is there at the next start.
TEST_F(PlayerDataTest, TheGamesOwnProgressAfterTheLoadOutlivesALongAnnotation) {
  std::vector<CScriptBlock> queued;
  std::vector<std::string> names = {"g.progress"};
  for (int copy = 0; copy < 6; ++copy) {
    const std::string name = "g.copy" + std::to_string(copy);
    queued.push_back(CScriptBlock("backloglayer", 1, {{"page", "0"}, {"get_page_annotation", name}}));
    names.push_back(name);
  }
  WriteAlteredSave("p.dat", BacklogSave(std::string(CVariables::kMaxTextSize, 'a'), queued));
  EXPECT_EQ(Load(), Lines{kBacklogLayerKept});
  Tag("var", {{"name", "g.progress"}, {"data", "chapter 2"}});
  std::map<std::string, std::string> expected;
  for (const std::string& name : names) expected[name] = "<none>";
  expected["g.progress"] = "chapter 2";
  EXPECT_EQ(AtTheNextStart(*engine, names), expected);
  EXPECT_EQ(Log(), Lines{});
}

// The game's own backlog blocks write the player's data as ever, and its own expressions
// create the absent names they read, also those a block from elsewhere read (as 0,
// without creating them) just before.
TEST_F(PlayerDataTest, TheGamesOwnBlocksWriteAndCreateThePlayersDataAsEver) {
  engine->backlog->Record(*engine->stage->currentMessageLayer, {}, {CScriptBlock("print", "data", "a", 1)},
                          false, "the game's note");
  Tag("backloglayer", {{"page", "0"}, {"get_page_annotation", "g.note"}, {"get_page_size", "s.pages"}});
  EXPECT_EQ(engine->variables->GetString("g.note"), "the game's note");
  EXPECT_EQ(engine->variables->GetInt("s.pages"), 1);

  const uint32_t load = engine->foreignLoads.Begin("p.dat", CForeignLoadWork::kBudget, engine->TakenInputs());
  CScriptBlock fromElsewhere("var", 1, {{"name", "read"}, {"data", "$g.fresh+s.fresh"}});
  fromElsewhere.foreignLoad = load;
  engine->ProcessTag(fromElsewhere, false);
  EXPECT_EQ(engine->variables->GetInt("read"), 0);
  EXPECT_EQ(engine->variables->Find("g.fresh"), nullptr);
  EXPECT_EQ(engine->variables->Find("s.fresh"), nullptr);
  for (int run = 0; run < 2; ++run) {
    Tag("var", {{"name", "read"}, {"data", "$g.fresh+s.fresh"}});
    ASSERT_NE(engine->variables->Find("g.fresh"), nullptr);
    ASSERT_NE(engine->variables->Find("s.fresh"), nullptr);
    EXPECT_EQ(engine->variables->GetInt("g.fresh"), 0);
  }
  EXPECT_TRUE(engine->variables->IsGlobalChanged());
  EXPECT_EQ(AtTheNextStart(*engine, {"g.note", "g.fresh", "s.pages"}),
            (std::map<std::string, std::string>{
                {"g.note", "the game's note"}, {"g.fresh", "0"}, {"s.pages", "1"}}));
  EXPECT_EQ(Log(), Lines{});
}

// A key's handler that a save from elsewhere brings stays that save's even where the
// game's scripts hold the very same block: it writes none of the player's data. Once the
// game's own script sets the key again, the handler is the game's.
TEST_F(PlayerDataTest, AHandlerFromElsewhereIsTheGamesOnlyOnceTheGameSetsItAgain) {
  const CScriptBlock::Params binding = {
      {"key", "13"}, {"handler", "backloglayer"}, {"get_page_size", "s.volume"}};
  game.Write("keys.iet", "[setonpush key=13 handler=backloglayer get_page_size=s.volume]\n[return]\n");
  WriteAlteredSave("p.dat", [&binding](CVelmora& e) {
    e.pushHandlers[13] = CScriptBlock("setonpush", 1, CScriptBlock::Params(binding));
  });
  Load();
  ASSERT_EQ(engine->pushHandlers.count(13), 1u);
  EXPECT_NE(engine->pushHandlers.at(13).foreignLoad, 0u);
  engine->JumpTo(engine->pushHandlers.at(13));
  engine->caret.SetStatus(CVelmora::RUNNING);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetString("s.volume"), "80");
  // Indented: the handler runs as a call does.
  EXPECT_EQ(Log(), Lines{std::string("  ") + kBacklogLayerKept});

  engine->Call("keys.iet", "");
  engine->caret.SetStatus(CVelmora::RUNNING);
  RunFrames(2);
  EXPECT_EQ(engine->pushHandlers.at(13).foreignLoad, 0u);
  engine->JumpTo(engine->pushHandlers.at(13));
  engine->caret.SetStatus(CVelmora::RUNNING);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetInt("s.volume"), 0);
  EXPECT_EQ(Log(), Lines{});
}

// The game's tag filter queues a block of its own making when it sees a backlog query:
// queued while a block of a save from elsewhere runs, that block is the save's, and
// writes none of the player's data when its turn comes. The game's own query queues
// one that does.
TEST_F(PlayerDataTest, WhatTheGamesLuaQueuesForABlockFromElsewhereIsThatSaves) {
  ASSERT_FALSE(
      engine->lua->DoString("function install(host)\n"
                            "  host:setTagFilter{backloglayer = function(h, p)\n"
                            "    h:enqueueTag{'var', name = 'g.filtered', data = 'queued'}\n"
                            "  end}\n"
                            "end\n"))
      << engine->lua->lastError;
  ASSERT_FALSE(engine->lua->CallFunction("install")) << engine->lua->lastError;
  WriteAlteredSave("p.dat",
                   BacklogSave("a note", {CScriptBlock("backloglayer", 1, {{"get_page_size", "size"}})}));
  EXPECT_EQ(Load(), Lines{kPlayerDataKept});
  EXPECT_TRUE(engine->caret.queue.empty());
  EXPECT_EQ(engine->variables->Find("g.filtered"), nullptr);

  Tag("backloglayer", {{"get_page_size", "size"}});
  engine->caret.SetStatus(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetString("g.filtered"), "queued");
  EXPECT_EQ(Log(), Lines{});
}

// The game's own delete, with a name and without one, erases the player's data as ever.
TEST_F(PlayerDataTest, TheGamesOwnDeleteStillErasesThePlayersData) {
  Tag("var", {{"name", "g"}, {"system", "delete"}});
  EXPECT_EQ(engine->variables->Find("g.ending"), nullptr);
  EXPECT_EQ(engine->variables->Find("g.cg.1"), nullptr);
  EXPECT_EQ(engine->variables->GetString("s.volume"), "80");
  Tag("var", {{"name", "s.volume"}, {"system", "delete"}});
  EXPECT_EQ(engine->variables->Find("s.volume"), nullptr);
  engine->variables->SetString("s.volume", "80");
  engine->variables->SetString("plain", "1");
  Tag("var", {{"system", "delete"}});
  EXPECT_TRUE(engine->variables->GetTable().empty());
  EXPECT_EQ(Log(), Lines{});
}

// The variables field of a slot save as a forger writes it: names the engine never
// writes there among the save's own.
class ForgedVariables : public ISerializable {
 public:
  explicit ForgedVariables(std::unordered_map<std::string, std::string> image) : image_(std::move(image)) {}
  void Save(CSerializer& into) const override {
    into.Write(std::set<char>{'\''}, 1);
    into.Write(image_, 2);
  }
  void Load(CSerializer&) override {}

 private:
  std::unordered_map<std::string, std::string> image_;
};

// No save's variables bring "g.", "s." or "t." names: the player's data comes from its
// files, what the save holds of it is dropped (logged once), and the save's own
// variables come back as ever, from a save from elsewhere and from the player's own.
TEST_F(PlayerDataTest, NoSavesVariablesBringGameWideSystemOrTemporaryNames) {
  const std::unordered_map<std::string, std::string> image = {
      {"g.ending", "forged"}, {"g.added", "1"}, {"s.volume", "0"},     {"s.added", "1"},
      {"t.temporary", "1"},   {"plain", "1"},   {"g", "not a prefix"}, {"gs.x", "2"}};
  for (Origin origin : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(origin == Origin::kOwn ? "own" : "foreign");
    WriteAlteredSave(
        "p.dat", [](CVelmora&) {}, origin,
        [&image](CVelmora& e, CSerializer& state) {
          e.saveData->WriteState(state, true);
          state.Write(ForgedVariables(image), kVariablesField);
        });
    EXPECT_EQ(Load(), (Lines{"p.dat: g.、s.、t. で始まる変数はセーブデータから受け取りません。"}));
    EXPECT_TRUE(PlayerDataKept());
    for (const char* name : {"g.added", "s.added", "t.temporary"})
      EXPECT_EQ(engine->variables->Find(name), nullptr);
    EXPECT_EQ(engine->variables->GetString("plain"), "1");
    EXPECT_EQ(engine->variables->GetString("g"), "not a prefix");
    EXPECT_EQ(engine->variables->GetString("gs.x"), "2");
  }
}

}  // namespace
}  // namespace velmora
