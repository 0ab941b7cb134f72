// The player's data that outlives every slot (the game-wide "g." variables of
// saveg.dat and the settings, "s.", of system.dat) is not a save's to change: the var
// blocks that a save from elsewhere brings change no such variable and erase no
// variable at all, and no save's variables bring such names (nor "t." ones). The game's
// own blocks, and those of the player's own saves, change them as ever.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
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
