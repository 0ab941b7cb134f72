// Writes the seeds of slot_save_fuzz that lead the game state rather than the blocks of
// a save: scopes, Lua handler names, quote characters, scripts and message layers that
// the state names, records that blocks from elsewhere fold into, handlers of a spent
// budget, settings past their rules, and files written as code. Each is a save of the real engine, written by
// the engine's own writer after the state was made hostile (or its archive changed where the writer never
// writes so), beside those of make_slot_save_seeds.
//   make_slot_save_game_state_seeds <tests/fuzz folder>
// Run by hand when the format or the game change; the files it writes are committed.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/iserializable.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/fuzz/handler_probes.h"
#include "tests/fuzz/seeds/seed_archives.h"
#include "tests/fuzz/slot_save.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

using Change = std::function<void(CVelmora&)>;
using Rewrite = std::function<std::string(const std::string& archive)>;

struct Seed {
  const char* name;
  Change change;
  Rewrite rewrite = nullptr;
  // As the target reads it (SlotInput): the player's own save; the saves in the game
  // folder.
  bool own = false;
  bool savesInGame = false;
};

// The archive of a save of the target's game made after `change`, without the file's
// header.
std::string SavedArchive(const Change& change) {
  TextStateEngine game(kSlotGame);
  if (!game.engine()) return {};
  PrepareFolders();
  game.RunFrames(3);
  if (change) change(*game.engine());
  CSerializer state;
  game.engine()->saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

// A layer whose tween, of `time` ms, ends within the frames after a load and then runs
// what `more` names: a handler, or a jump or call with no handler.
Change TweenEnding(const std::string& time, const CScriptBlock::Params& more) {
  return [time, more](CVelmora& e) {
    CScriptBlock::Params tween = {{"id", "t"}, {"param", "left"}, {"from", "0"}, {"to", "1"}, {"time", time}};
    tween.insert(more.begin(), more.end());
    e.saveData->layerRecords["t"] = {
        Block("lyc", {{"id", "t"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        Block("lytween", tween)};
  };
}

// A scope of the variables image as the engine writes one: its quote characters and
// its variables as texts.
struct ScopeImage : ISerializable {
  std::set<char> quotes{'\''};
  std::unordered_map<std::string, std::string> texts;
  void Save(CSerializer& into) const override {
    into.Write(quotes, 1);
    into.Write(texts, 2);
  }
  void Load(CSerializer&) override {}
};

// The variables field of a game state: the quote characters, the variables as texts
// and the scopes.
struct VariablesImage : ISerializable {
  std::set<char> quotes;
  std::unordered_map<std::string, std::string> texts;
  std::vector<ScopeImage> scopes;
  void Save(CSerializer& into) const override {
    into.Write(quotes, 1);
    into.Write(texts, 2);
    std::deque<const ScopeImage*> written;
    for (const ScopeImage& scope : scopes) written.push_back(&scope);
    into.Write(written, 3);
  }
  void Load(CSerializer& from) override {
    from.Read(quotes, 1);
    from.Read(texts, 2);
  }
};

// `archive` whose variables field `change` changed, in ways that the engine's writer
// never writes: scopes that hold the player's data, another quote set.
Rewrite VariablesRewritten(const std::function<void(VariablesImage&)>& change) {
  return [change](const std::string& archive) {
    return WithObjectChanged(archive, kVariablesField, [&change](const std::string& object) {
      VariablesImage image;
      CSerializer reader;
      reader.SetData(object.data(), static_cast<uint32_t>(object.size()));
      image.Load(reader);
      change(image);
      CSerializer writer;
      image.Save(writer);
      const CBinaryStream::CMemoryInfo* data = writer.GetData();
      return std::string(reinterpret_cast<const char*>(data->data), data->size);
    });
  };
}

// Handlers of a save from elsewhere made before its queued blocks spend its budget: the
// ends of a tween that ends within the frames after the load and of one that outlasts
// them, replayed from the records, and the end of a looping sound that a queued block
// plays, each calling only the game's label.
void HandlersThenTheBudgetSpent(CVelmora& e) {
  const auto tween = [](const std::string& id, const std::string& time) {
    return std::vector<CScriptBlock>{
        Block("lyc", {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        Block("lytween", {{"id", id},
                          {"param", "left"},
                          {"from", "0"},
                          {"to", "1"},
                          {"time", time},
                          {"label", kSpentProbeLabel},
                          {"call", "1"}})};
  };
  e.saveData->layerRecords["t"] = tween("t", "500");
  e.saveData->layerRecords["u"] = tween("u", "100000");
  e.caret.queue.push_back(Block("seplay", {{"id", "s"}, {"file", kLongerLoopSound}, {"loop", "1"}}));
  e.caret.queue.push_back(Block(
      "setonsoundfinish", {{"id", "s"}, {"file", "main.iet"}, {"label", kSpentProbeLabel}, {"call", "1"}}));
  for (const CScriptBlock& block : ComparisonsThatSpendTheBudget(e, 100)) e.caret.queue.push_back(block);
  RunOn(e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const Seed seeds[] = {
      // A scope with no call frame, which the game's expressions would read first...
      {"scope-without-call", nullptr, VariablesRewritten([](VariablesImage& v) {
         v.scopes.resize(1);
         v.scopes[0].texts["route"] = "bad";
       })},
      // ... and one with its frame that hides the player's data.
      {"scope-holds-players-data", [](CVelmora& e) { e.callStack.assign(1, CCaret("main.iet", 0)); },
       VariablesRewritten([](VariablesImage& v) {
         v.scopes.resize(1);
         v.scopes[0].texts = {{kPlayersEnding, "999998"}, {kPlayersVolumes[0], "0"}};
       })},
      // Functions of the game's Lua named as the engine's handlers.
      {"lua-handler-names",
       [](CVelmora& e) {
         e.luaOnLoad = "menu.reset";
         e.luaOnEnterFrame = "stats.tick";
       }},
      // Handler names that reach the watch's probes: a C function, and a name that only
      // a metatable's __index resolves; called at every frame and click wait.
      {"lua-handler-c-function", [](CVelmora& e) { e.luaOnEnterFrame = kCProbe; }},
      {"lua-handler-metamethod", [](CVelmora& e) { e.luaOnClickWaitIn = kMetaProbe + ".tick"; }},
      // A frame handler that names the game's Lua helper which deletes the file a
      // variable names, with the variable on a picture the game shipped.
      {"lua-handler-deletes-shipped",
       [](CVelmora& e) {
         e.luaOnEnterFrame = kChosenDelete;
         e.variables->SetString(kChosenDeleteVariable, kSmallPicture);
       }},
      // A page that holds a var block of the player's data, with the cursor on the game's
      // rebuild of the page through `tag`.
      {"page-var-players-data",
       [](CVelmora& e) {
         e.saveData->pageBlocks[e.currentMessageLayerName] = {
             Block("print", {{"data", "\x82\xa0"}}),
             Block("var", {{"name", kPlayersEnding}, {"data", "999999"}})};
         e.Jump("main.iet", kPageRebuild);
         e.caret.SetStatus(CVelmora::RUNNING);
       }},
      // Quote characters that break the game's expressions.
      {"quote-set", nullptr, VariablesRewritten([](VariablesImage& v) {
         v.quotes = {'\'', '+'};
       })},
      // A tween's jump to a script that the game does not have, which a download could
      // write before the tween ends.
      {"record-names-missing-script", TweenEnding("10", {{"file", "evil.iet"}, {"label", "go"}})},
      // A macro file list that adds the game's boot script, which the game never adds...
      {"macro-file-of-the-game",
       [](CVelmora& e) {
         e.macroFiles = {"macro.iet", "main.iet"};
       }},
      // ... and a current message layer of a name past what a setting may hold.
      {"message-layer-name-long", [](CVelmora& e) { e.currentMessageLayerName = std::string(300, 'm'); }},
      // Handlers of tweens and a sound that only call the game's label, made before the
      // budget is spent.
      {"spent-handler-call", HandlersThenTheBudgetSpent},
      // Settings past what their rules admit, each of another rule: an automatic save
      // mode, layers hidden and sounds waited for past their bounds, layers that no one
      // makes named for the backlog, chgmsg's stack, the tweens and the icons, a face
      // past its bound, a right-click script that the game's scripts never name, and a
      // role without its keys.
      {"settings-past-their-rules",
       [](CVelmora& e) {
         const std::string kLong(300, 'p');
         e.autoSaveMode = 9;
         e.hideLayers = {kLong};
         e.autoModeSyncSounds.assign(300, "se");
         e.backlogMessageLayer = "nowhere";
         e.messageLayerStack.assign(1, "nowhere");
         e.charInTweens["nowhere"] = CVelmora::TweenInfos(1);
         e.autoModeIcons["nowhere"] = CVelmora::CIconInfo(true, "icon.png");
         e.defaultFont.face = kLong;
         e.rclickFile = "main.iet";
         const CVelmora::CVelmoraKeyConfig none;
         e.keyConfig->TakeRoleKeys(*e.keyConfig->RolesWithKeys().begin(), none);
       }},
      // A tween's end handler that folds a gain into the music record.
      {"handler-folds-music-gain", TweenEnding("10", {{"handler", "sfade"}, {"gain", "77777"}})},
      // The game's boot script run again, which makes its layer's records afresh, as the
      // game's, and then a tween end handler of the save's folds into them.
      {"handler-folds-into-games-record",
       [](CVelmora& e) {
         for (CScriptBlock& record : e.saveData->layerRecords["pic"])
           if (record.command == "lytween")
             record.params = {{"id", "pic"},   {"param", "left"},     {"from", "0"}, {"to", "1"},
                              {"time", "500"}, {"handler", "lyprop"}, {"top", "9"}};
         e.caret = CCaret("main.iet", 0);
         RunOn(e);
       }},
      // A queued block that reads a name of the player's data that is not there.
      {"queued-reads-absent-players-data",
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("var", {{"name", "r"}, {"data", "$g.unseen+1"}}));
         RunOn(e);
       }},
      // Saves written under a script's name in the game folder, from elsewhere and the
      // player's own.
      {"queued-save-as-script",
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("save", {{"file", "made.iet"}}));
         RunOn(e);
       },
       nullptr, false, true},
      {"own-queued-save-as-script",
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("save", {{"file", "made.iet"}}));
         RunOn(e);
       },
       nullptr, true, true},
  };
  // The games and what they put beside them lie in a temporary folder of the tool's.
  const test::TempDir root;
  const test::ScopedEnv temporaryRoot("TMPDIR", root.Native().c_str());
  for (const Seed& seed : seeds) {
    std::string archive = SavedArchive(seed.change);
    if (archive.empty()) {
      std::fprintf(stderr, "%s: the game did not start or save\n", seed.name);
      return 1;
    }
    if (seed.rewrite) archive = seed.rewrite(archive);
    const std::string input = MakeSlotInput({seed.own, seed.savesInGame, false, archive});
    std::ofstream(folder + seed.name, std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  return 0;
}
