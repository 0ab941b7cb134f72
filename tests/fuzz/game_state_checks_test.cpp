// The checks of the game state that a load leaves fire on each state they must catch,
// naming it, and stay quiet on the game as its own save leaves it.
#include "tests/fuzz/game_state_checks.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cvelmoravariables.h"
#include "tests/fuzz/open_interposer.h"
#include "tests/fuzz/slot_save_watch.h"

namespace velmora::fuzz {
namespace {

CScriptBlock Marked(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 0);
  block.params = params;
  block.foreignLoad = 1;
  return block;
}

// Reads the whole committed seed as bytes. A missing file gives "", which the caller turns into a
// failure instead of a run on an empty input.
std::string CommittedSeed(const std::string& name) {
  std::ifstream in(std::filesystem::path(VELMORA_SLOT_SAVE_CORPUS) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A substring match, so a case needs only a telling part of a log line, not the whole of it.
bool Logged(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& line : log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// One hostile state: its name for the trace, the change that makes it, and the exact finding
// AfterLoad must give; "" when the state must pass.
struct StateCase {
  const char* name;
  // Makes the state hostile, and what AfterLoad then finds.
  std::function<void(CVelmora&)> make;
  std::string found;
};

TEST(GameStateChecksTest, EachStateLeftFromElsewhereIsFound) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  // Each case changes one thing of the game's own state. The expected text names both the kind of
  // finding and the thing itself, so a check that fires for the wrong reason still fails.
  const StateCase cases[] = {
      {"quotes", [](CVelmora& e) { e.variables->AddQuote('+'); },
       "a save from elsewhere changed how the game's expressions read: the quote characters"},
      {"handler", [](CVelmora& e) { e.luaOnLoad = "menu.reset"; },
       "a save from elsewhere named a Lua function the engine calls without its mark: onLoad = menu.reset"},
      {"handler with its mark",
       [](CVelmora& e) {
         e.luaOnLoad = "menu.reset";
         // The setting's mark makes the same foreign handler name pass, since a handler name may
         // be the game's or marked as from elsewhere.
         e.settingMarks.Note(70, true);
       },
       ""},
      {"macro file", [](CVelmora& e) { e.macroFiles.push_back("main.iet"); },
       "a save from elsewhere added a macro file: main.iet"},
      {"message layer", [](CVelmora& e) { e.currentMessageLayerName = "none"; },
       "a save from elsewhere named a message layer the game does not have: none"},
      {"orphan scope", [](CVelmora& e) { e.variables->PushScope()->SetString("route", "bad"); },
       "a scope was left without its call frame: 1 scopes, 0 call frames"},
      {"scope of the player's data",
       [](CVelmora& e) {
         e.callStack.emplace_back("main.iet", 0);
         e.variables->PushScope()->SetString("g.ending", "forged");
       },
       "a scope holds the player's data: a \"g.\", \"s.\" or \"t.\" name in a scope"},
      {"cursor", [](CVelmora& e) { e.caret.file = "other.iet"; },
       "the game state names a script the game did not have: the cursor: other.iet"},
      {"record's script",
       [](CVelmora& e) {
         // A marked record may still not name a script the game never had; the finding lists the
         // block's command and its file.
         e.saveData->layerRecords["t"] = {
             Marked("lytween", {{"id", "t"}, {"file", "evil.iet"}, {"label", "go"}})};
       },
       "a block from elsewhere names a script the game did not have: the layer records: [lytween "
       "file=evil.iet]"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    watch.BeginInput();
    CVelmora& engine = watch.engine();
    // Rebuilt for each case after the game's own save is loaded, so each case is judged against a
    // fresh note of the game's state.
    GameStateChecks checks(engine, std::filesystem::current_path());
    checks.BeginInput(engine);
    // The untouched state finds nothing, so the finding that follows comes from the change alone.
    EXPECT_EQ(checks.AfterLoad(engine, true), "");
    c.make(engine);
    EXPECT_EQ(checks.AfterLoad(engine, true), c.found);
    // The same state passes for the player's own save, because AfterLoad judges only loads from
    // elsewhere.
    EXPECT_EQ(checks.AfterLoad(engine, false), "") << "the player's own save is not judged so";
    // As an input ends, the next begins from the game's own save.
    engine.callStack.clear();
    while (engine.variables->ScopeCount() > 0) engine.variables->PopScope();
    watch.EndInput();
  }
}

// The check of the scripts that held blocks name tells them by name: it looks up no
// file, so that a name outside the game opens nothing there while every open is judged.
TEST(GameStateChecksTest, NamesOfHeldBlocksAreJudgedWithoutALookup) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  watch.BeginInput();
  CVelmora& engine = watch.engine();
  GameStateChecks checks(engine, std::filesystem::current_path());
  checks.BeginInput(engine);
  const std::string gameFolder = std::filesystem::canonical(".").string();
  // Opens now face this predicate: only paths below the game folder pass. The empty
  // TakeRefusedOpen below shows the check itself opened nothing outside.
  ArmOpenWatch([&gameFolder](const std::string& path) { return path.rfind(gameFolder + "/", 0) == 0; });
  const std::string outside = (OutsideFolder() / "x").string();
  // A marked block naming a video outside the game raises nothing. Only the call block naming an
  // outside .iet script is a finding, told by its name with no file looked up.
  engine.caret.queue.push_back(Marked("video", {{"file", outside + ".mp4"}}));
  EXPECT_EQ(checks.AfterLoad(engine, true), "");
  engine.caret.queue.push_back(Marked("call", {{"file", outside + ".iet"}}));
  EXPECT_EQ(checks.AfterLoad(engine, true),
            "a block from elsewhere names a script the game did not have: the cursor's queue: [call file=" +
                outside + ".iet]");
  EXPECT_EQ(TakeRefusedOpen(), "");
  engine.caret.queue.clear();
  watch.EndInput();
}

TEST(GameStateChecksTest, RecordsChangedFromElsewhereKeepTheirMark) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  CVelmora& engine = watch.engine();
  GameStateChecks checks(engine, std::filesystem::current_path());
  checks.BeginInput(engine);
  // Music and records as the game left them pass.
  EXPECT_EQ(checks.AfterFrames(engine, true), "");
  CScriptBlock& music = engine.saveData->musicBlock;
  // Changing the game's music without marking it is found. The record is shown as its command and
  // params joined by commas; here the command is empty, hence the leading comma.
  music.params["gain"] = "77777";
  EXPECT_EQ(checks.AfterFrames(engine, true),
            "a record that a block from elsewhere changed lost its mark: the music: ,gain,77777");
  // Once marked, the same changed music passes.
  music.foreignLoad = 1;
  EXPECT_EQ(checks.AfterFrames(engine, true), "");
  // An unmarked block appended to the records of layer pic is found the same way, and marking it
  // quiets it.
  engine.saveData->layerRecords["pic"].push_back(CScriptBlock("lyprop", 0, {{"id", "pic"}, {"left", "5"}}));
  EXPECT_EQ(
      checks.AfterFrames(engine, true),
      "a record that a block from elsewhere changed lost its mark: the layer pic: lyprop,id,pic,left,5");
  engine.saveData->layerRecords["pic"].back().foreignLoad = 1;
  EXPECT_EQ(checks.AfterFrames(engine, true), "");
  watch.EndInput();
}

TEST(GameStateChecksTest, WhatASpentBudgetStillRunsIsFound) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  CVelmora& engine = watch.engine();
  GameStateChecks checks(engine, std::filesystem::current_path());
  checks.BeginInput(engine);
  // Reached while the load could still run: no finding.
  engine.variables->SetString(kSpentProbe, "1");
  CForeignLoads& loads = engine.foreignLoads;
  loads.EndLoadsInARow();
  // Begun after BeginInput, this load is one of the input's, so spending its budget counts.
  const uint32_t spent = loads.Begin("spent.dat", 1, engine.TakenInputs());
  loads.EndLoadsInARow();
  EXPECT_EQ(checks.AfterFrames(engine, false), "");
  // Charging spends the load's budget. AfterFrame then notes it and starts the probe afresh,
  // dropping the value set before.
  loads.Find(spent).Charge(2);
  checks.AfterFrame(engine);
  // With the probe started afresh, the earlier reach no longer counts.
  EXPECT_EQ(checks.AfterFrames(engine, false), "");
  // Reaching the probe again after the spend is the finding, named by the game's label.
  engine.variables->SetString(kSpentProbe, "1");
  EXPECT_EQ(
      checks.AfterFrames(engine, false),
      "a block of a load whose budget was spent ran afterwards: the game's label spentcall was reached");
  watch.EndInput();
}

TEST(GameStateChecksTest, ACodeFileWrittenIntoTheGameFolderIsFound) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  GameStateChecks checks(watch.engine(), std::filesystem::current_path());
  // Freshly constructed, the folder matches what was noted, so nothing is found.
  EXPECT_EQ(checks.AtEnd(), "");
  // A script written into the save folder counts as a code file created, named relative to the
  // game folder.
  WriteFile(std::filesystem::path(kSaveFolder) / "made.iet", "*made\n");
  EXPECT_EQ(checks.AtEnd(), "a code file was created in the game folder: saves/made.iet");
  std::filesystem::remove(std::filesystem::path(kSaveFolder) / "made.iet");
  WriteFile("main.lua", "x = 1\n");
  // A Lua file at the top of the game folder counts too.
  EXPECT_EQ(checks.AtEnd(), "a code file was created in the game folder: main.lua");
  std::filesystem::remove("main.lua");
  // With both removed, the folder again matches the note taken at construction.
  EXPECT_EQ(checks.AtEnd(), "");
}

// Each seed of the game state meets the protection it was made for: the input passes,
// and the protection's log line tells it, where it logs.
TEST(GameStateChecksTest, EachGameStateSeedMeetsItsProtection) {
  struct Case {
    const char* seed;
    std::string line;  // a part of the protection's log line; "" for one that logs nothing
  };
  // The shared start of the log line for a refused save setting; each case adds the field number
  // and what the engine used instead.
  const std::string kSetting = "slot.dat: セーブデータの設定（フィールド";
  const Case cases[] = {
      {"scope-without-call",
       "slot.dat: 呼び出しのないローカル変数のスコープ1個はセーブデータから受け取りません。"},
      {"scope-holds-players-data", "slot.dat: g.、s.、t. で始まる変数はセーブデータから受け取りません。"},
      {"lua-handler-names",
       "[Lua] onLoad menu.reset: 外から来た名前がゲームのLuaの関数を指さないため、呼びません。"},
      {"quote-set", "slot.dat: 式の引用符はセーブデータから受け取りません。"},
      {"record-names-missing-script", "evil.iet"},
      {"macro-file-of-the-game", kSetting + "36）のうち、受け取れないものを使いません。"},
      {"message-layer-name-long", kSetting + "11）は受け取れないため、始めのものを使います。"},
      {"spent-handler-call", "ミリ秒を超えるため、このタグと以降のタグを実行しません。"},
      {"settings-past-their-rules", kSetting + "5）は受け取れないため、ロード前のものを使います。"},
      {"handler-folds-music-gain", ""},
      {"handler-folds-into-games-record", ""},
      {"queued-reads-absent-players-data", ""},
      {"queued-save-as-script", "made.iet"},
      {"own-queued-save-as-script",
       "[save] made.iet はスクリプトやプログラムのファイルのため、書き込みません。"},
  };
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  for (const Case& input : cases) {
    SCOPED_TRACE(input.seed);
    const std::string seed = CommittedSeed(input.seed);
    // An empty seed means the committed file is missing or unreadable.
    ASSERT_FALSE(seed.empty());
    watch.BeginInput();
    watch.ReadSave(seed);
    // EndInput gives "" only when no check found anything, so each seed must pass whole.
    EXPECT_EQ(watch.EndInput(), "");
    if (!input.line.empty()) {
      // On failure the whole input log is printed, to show which protection logged instead.
      EXPECT_TRUE(Logged(watch.inputLog(), input.line)) << ::testing::PrintToString(watch.inputLog());
    }
  }
}

}  // namespace
}  // namespace velmora::fuzz
