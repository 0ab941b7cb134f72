// The variables of a save beside its own: the local scopes of its calls and the quote
// characters of the game's expressions. A scope is read before the store's own table,
// so no save brings back a scope holding a "g.", "s." or "t." name, nor one without its
// call, and a macro that a block from elsewhere calls gets no such parameter: the
// game's own expressions read the player's data, never a save's. A save from elsewhere
// leaves the quote characters as the game had them; the player's own saves bring
// theirs back. Ordinary saves made inside a macro, and the game's own macro calls, go
// on as before.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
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
namespace saved_scopes_test {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;
using Image = std::unordered_map<std::string, std::string>;

const char kNamesDropped[] = "f.dat: g.、s.、t. で始まる変数はセーブデータから受け取りません。";
const char kOneScopeDropped[] =
    "f.dat: 呼び出しのないローカル変数のスコープ1個はセーブデータから受け取りません。";
const char kQuotesKept[] = "f.dat: 式の引用符はセーブデータから受け取りません。";
const char kMacroNamesKept[] = "f.dat: [m] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。";

// The variables field as a forger writes it: any quote characters, and scopes that hold
// any names, as many as it likes.
struct ForgedVariables : ISerializable {
  std::set<char> quotes{'\''};
  Image variables;
  std::vector<ForgedVariables> scopes;

  void Save(CSerializer& into) const override {
    into.Write(quotes, 1);
    into.Write(variables, 2);
    std::deque<const ForgedVariables*> list;
    for (const ForgedVariables& scope : scopes) list.push_back(&scope);
    into.Write(list, 3);
  }
  void Load(CSerializer&) override {}
};

ForgedVariables ScopeOf(const Image& names) {
  ForgedVariables scope;
  scope.quotes.clear();
  scope.variables = names;
  return scope;
}

class SavedScopesTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n[stop]\n");
    // The macro reads the player's data; another script of the game calls it with
    // parameters named as the player's data and a temporary.
    game.Write("macro.iet", "*m\n[var name=seen data=$g.clears]\n[stop]\n[return]\n");
    game.Write("menu.iet", "[m g.clears=999998 s.bgmvol=0 t.mark=1 p=kept]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    engine->variables->SetString("g.clears", "5");
    engine->variables->SetString("g.count", "1");
    engine->variables->SetString("s.bgmvol", "730");
    engine->saveData->SaveGlobalData(true);
    Log();
  }

  // Writes f.dat of `origin` after `change`, with `forged` as its variables when given.
  void WriteSave(Origin origin, const std::function<void(CVelmora&)>& change,
                 const ForgedVariables* forged = nullptr) {
    WriteAlteredSave("f.dat", change, origin, [forged](CVelmora& e, CSerializer& state) {
      e.saveData->WriteState(state, true);
      if (forged) state.Write(*forged, kVariablesField);
    });
  }
  Lines Load(const std::string& name) {
    Tag("load", {{"file", name}});
    return Log();
  }
  // The player's data as the game's own expressions read it, and as the game's own
  // change of it leaves it at the next start.
  void ExpectThePlayersDataAfterTheGamesOwnChange() {
    EXPECT_EQ(engine->variables->GetString("g.clears"), "5");
    EXPECT_EQ(engine->variables->GetString("s.bgmvol"), "730");
    Tag("var", {{"name", "g.clears"}, {"data", "$g.clears+1"}});
    Tag("var", {{"name", "s.bgmvol"}, {"data", "$s.bgmvol"}});
    engine->saveData->SaveGlobalData(true);
    CSaveFileQueue::WaitForAll();
    engine->Init();
    EXPECT_EQ(engine->variables->GetString("g.clears"), "6");
    EXPECT_EQ(engine->variables->GetString("s.bgmvol"), "730");
  }
};

// The save's variables hold one local scope and no call: {g.clears: 999998, s.bgmvol:
// 0}. Neither the game's expressions nor, through them, saveg.dat and system.dat see it;
// both drops are logged. A save of the player's own that held one is read the same way.
TEST_F(SavedScopesTest, AScopeWithoutACallHidesNoneOfThePlayersData) {
  ForgedVariables forged;
  forged.scopes = {ScopeOf({{"g.clears", "999998"}, {"s.bgmvol", "0"}})};
  for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(origin == Origin::kForeign ? "from elsewhere" : "the player's own");
    WriteSave(
        origin, [](CVelmora&) {}, &forged);
    EXPECT_EQ(Load("f.dat"), (Lines{kNamesDropped, kOneScopeDropped}));
    EXPECT_EQ(engine->variables->ScopeCount(), 0u);
    ExpectThePlayersDataAfterTheGamesOwnChange();
    engine->variables->SetString("g.clears", "5");
    engine->saveData->SaveGlobalData(true);
    Log();
  }
}

// A save made inside a call whose scope holds the player's data beside a parameter: the
// scope comes back with its call and its parameter, without those names.
TEST_F(SavedScopesTest, TheScopeOfACallBringsBackNoneOfThePlayersData) {
  ForgedVariables forged;
  forged.scopes = {ScopeOf({{"g.clears", "999998"}, {"s.bgmvol", "0"}, {"t.mark", "1"}, {"p", "kept"}})};
  WriteSave(
      Origin::kForeign, [](CVelmora& e) { ASSERT_FALSE(e.Call("macro.iet", "m")); }, &forged);
  EXPECT_EQ(Load("f.dat"), Lines{kNamesDropped});
  ASSERT_EQ(engine->callStack.size(), 1u);
  ASSERT_EQ(engine->variables->ScopeCount(), 1u);
  EXPECT_EQ(engine->variables->CurrentScope()->GetTable().size(), 1u);
  EXPECT_EQ(engine->variables->GetString("p"), "kept");
  EXPECT_FALSE(engine->variables->ScopesHoldKeptElsewhere());
  Tag("return");
  EXPECT_EQ(engine->variables->ScopeCount(), 0u);
  ExpectThePlayersDataAfterTheGamesOwnChange();
}

// A scope without a call that holds route=bad: the game's own [var name=route
// data=good] reads as it wrote, in the player's save made afterwards too.
TEST_F(SavedScopesTest, AScopeWithoutACallIsNotKeptThroughThePlayersOwnSave) {
  ForgedVariables forged;
  forged.variables = {{"route", "bad"}};
  forged.scopes = {ScopeOf({{"route", "bad"}})};
  WriteSave(
      Origin::kForeign, [](CVelmora&) {}, &forged);
  EXPECT_EQ(Load("f.dat"), Lines{kOneScopeDropped});
  Tag("var", {{"name", "route"}, {"data", "good"}});
  EXPECT_EQ(engine->variables->GetString("route"), "good");
  Tag("save", {{"file", "own.dat"}});
  EXPECT_EQ(Load("own.dat"), Lines{});
  EXPECT_EQ(engine->variables->ScopeCount(), 0u);
  EXPECT_EQ(engine->variables->GetString("route"), "good");
}

// A macro call that a save from elsewhere queues, with parameters named as the player's
// data and a temporary (a literal copy of one of the game's): the macro gets its other
// parameters, and its expressions read the player's data; the refusal is logged.
TEST_F(SavedScopesTest, AMacroCalledByABlockFromElsewhereGetsNoneOfThePlayersNames) {
  WriteSave(Origin::kForeign, [](CVelmora& e) {
    e.caret.SetStatus(CVelmora::RUNNING);
    e.caret.queue.push_back(
        CScriptBlock("m", 1, {{"g.clears", "999998"}, {"s.bgmvol", "0"}, {"t.mark", "1"}, {"p", "kept"}}));
  });
  EXPECT_EQ(Load("f.dat"), Lines{});
  RunFrames(2);
  // Told once the macro is entered, one call deep.
  EXPECT_EQ(Log(), Lines{std::string("  ") + kMacroNamesKept});
  ASSERT_EQ(engine->variables->ScopeCount(), 1u);
  EXPECT_EQ(engine->variables->CurrentScope()->GetTable().size(), 1u);
  EXPECT_EQ(engine->variables->GetString("p"), "kept");
  EXPECT_EQ(engine->variables->GetString("seen"), "5");
  ExpectThePlayersDataAfterTheGamesOwnChange();
}

// The game's own macro calls give the macro every parameter, whatever its name.
TEST_F(SavedScopesTest, TheGamesOwnMacroCallsTakeAnyParameterNames) {
  Tag("m", {{"g.clears", "42"}, {"s.bgmvol", "0"}, {"t.mark", "1"}, {"p", "kept"}});
  RunFrames(1);
  ASSERT_EQ(engine->variables->ScopeCount(), 1u);
  EXPECT_EQ(engine->variables->CurrentScope()->GetTable().size(), 4u);
  EXPECT_EQ(engine->variables->GetString("seen"), "42");
  EXPECT_EQ(engine->variables->GetString("t.mark"), "1");
  EXPECT_EQ(Log(), Lines{});
}

// An ordinary save made inside a macro call, from elsewhere or the player's own: the
// scope comes back with its call, and goes with its return.
TEST_F(SavedScopesTest, AnOrdinarySaveMadeInsideAMacroKeepsItsScope) {
  for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(origin == Origin::kForeign ? "from elsewhere" : "the player's own");
    WriteSave(origin, [](CVelmora& e) {
      e.ProcessTag(CScriptBlock("m", 1, {{"p", "inside"}, {"route", "r"}}), false);
    });
    EXPECT_EQ(Load("f.dat"), Lines{});
    ASSERT_EQ(engine->callStack.size(), 1u);
    ASSERT_EQ(engine->variables->ScopeCount(), 1u);
    EXPECT_EQ(engine->caret.file, "macro.iet");
    EXPECT_EQ(engine->variables->GetString("p"), "inside");
    EXPECT_EQ(engine->variables->GetString("route"), "r");
    Tag("return");
    EXPECT_EQ(engine->variables->ScopeCount(), 0u);
    EXPECT_EQ(engine->variables->Find("p"), nullptr);
  }
}

// The quote characters of a save from elsewhere ("'" and "+") are not taken: the game's
// own "$g.count+1" reads as ever, and the player's save made afterwards holds the game's.
TEST_F(SavedScopesTest, ASaveFromElsewhereLeavesTheGamesQuoteCharacters) {
  ForgedVariables forged;
  forged.quotes = {'\'', '+'};
  WriteSave(
      Origin::kForeign, [](CVelmora&) {}, &forged);
  EXPECT_EQ(Load("f.dat"), Lines{kQuotesKept});
  EXPECT_EQ(engine->variables->Quotes(), std::set<char>{'\''});
  Tag("var", {{"name", "g.count"}, {"data", "$g.count+1"}});
  EXPECT_EQ(engine->variables->GetString("g.count"), "2");
  Tag("save", {{"file", "own.dat"}});
  EXPECT_EQ(Load("own.dat"), Lines{});
  EXPECT_EQ(engine->variables->Quotes(), std::set<char>{'\''});
}

// The player's own saves bring back their quote characters.
TEST_F(SavedScopesTest, ThePlayersOwnSavesBringBackTheirQuoteCharacters) {
  ForgedVariables own;
  own.quotes = {'\'', '"'};
  WriteSave(
      Origin::kOwn, [](CVelmora&) {}, &own);
  EXPECT_EQ(Load("f.dat"), Lines{});
  EXPECT_EQ(engine->variables->Quotes(), (std::set<char>{'\'', '"'}));
  EXPECT_EQ(engine->variables->EvaluateText("\"a\"+'b'"), "ab");
}

}  // namespace saved_scopes_test
}  // namespace velmora
