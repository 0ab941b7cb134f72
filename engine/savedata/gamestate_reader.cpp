// Loading a slot save or autosave.dat: the game starts afresh and takes the saved
// state, and the screen and the sound are rebuilt by running the recorded tags again
// in the restoring state.
//
// The file is read once, apart from the running game: one that lacks the cursor or
// the variables, is not whole, asks for more than the engine ever holds (or, from
// elsewhere, leaves the game no room in the variable store), or runs in scripts that
// are not the game's is refused before anything changes, and the game goes on as it
// was. Only then is what the save may bring (savedstatefilter.h) moved into the game.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/foreign/foreignmarks.h"
#include "engine/savedata/foreign/foreignpagesizes.h"
#include "engine/savedata/foreign/replaybudget.h"
#include "engine/savedata/foreign/savedstatefilter.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/savedmessagelayers.h"
#include "engine/savedata/savedtweenlists.h"
#include "engine/savedata/stagedgamestate.h"

namespace velmora {
namespace {

// Moves every field that the archive holds and the filter lets the save bring from the
// staged state into the engine and the records; a field it lacks keeps what the
// engine's start gave it, as it always did. Both walks visit the same fields in the
// same order with the same types.
void TakeStagedFields(CGameState& staged, const CSerializer& from, const CSavedStateFilter& filter,
                      CVelmora& engine, CSaveData& records) {
  struct Member {
    const std::type_info* type;
    void* value;
  };
  std::vector<Member> members;
  VisitGameStateFields(staged, staged, [&members](int32_t, auto& value) {
    members.push_back({&typeid(value), &value});
  });
  size_t next = 0;
  VisitGameStateFields(engine, records, [&](int32_t id, auto& target) {
    using Value = std::remove_reference_t<decltype(target)>;
    const Member& member = members.at(next++);
    if (*member.type != typeid(Value)) std::abort();
    if (filter.Takes(id, from.HasField(id))) target = std::move(*static_cast<Value*>(member.value));
  });
}

// While it lives, the blocks that run are a load's: a request to end the program is
// heard between them, and those of a save from elsewhere (`foreignLoad`, 0 for the
// player's own) are weighed.
class ReplayingLoad {
 public:
  ReplayingLoad(CVelmora& engine, uint32_t foreignLoad)
      : engine_(engine), foreignLoad_(foreignLoad), outer_(engine.foreignLoadInForce) {
    engine.replayingLoad = true;
    engine.foreignLoadInForce = foreignLoad;
    if (foreignLoad != 0) engine.foreignLoads.Find(foreignLoad).replaying = true;
  }
  ~ReplayingLoad() {
    engine_.replayingLoad = false;
    if (foreignLoad_ != 0) engine_.foreignLoads.Find(foreignLoad_).replaying = false;
    engine_.foreignLoadInForce = outer_;
  }
  ReplayingLoad(const ReplayingLoad&) = delete;
  ReplayingLoad& operator=(const ReplayingLoad&) = delete;

 private:
  CVelmora& engine_;
  uint32_t foreignLoad_;
  uint32_t outer_;
};

// Takes the first block equal to `block` out of `blocks`.
void EraseFirstEqual(std::vector<CScriptBlock>& blocks, const CScriptBlock& block) {
  auto found = std::find(blocks.begin(), blocks.end(), block);
  if (found != blocks.end()) blocks.erase(found);
}

const CVelmora::TweenInfos& TweensOf(const std::map<std::string, CVelmora::TweenInfos>& lists,
                                     const std::string& layer) {
  static const CVelmora::TweenInfos kNone;
  auto found = lists.find(layer);
  return found == lists.end() ? kNone : found->second;
}

void LogPastBounds(CVelmora& engine, const std::string& name, const CVariables::Size& room = {}) {
  engine.Log(1, "%s: 変数が%u個または%uバイトを超えるため、読み込みません。", name.c_str(),
             static_cast<unsigned>(CVariables::kMostVariables - room.count),
             static_cast<unsigned>(CVariables::kMostBytes - room.bytes));
}

// Reads the fields into the staged state; the call stack no deeper than the engine
// ever calls, telling when it claims more.
struct StagedFieldReader {
  CSerializer& from;
  bool& callsTooDeep;

  template <typename T>
  void operator()(int32_t id, T& value) const {
    from.Read(value, id);
  }
  void operator()(int32_t id, std::vector<CCaret>& frames) const {
    callsTooDeep = from.ReadAtMost(frames, id, CVelmora::kMaxCallDepth) || callsTooDeep;
  }
};

}  // namespace

StagedRead StageGameState(CSerializer& from, CVelmora* engine, CStagedGameState& read, size_t mostVariables) {
  // Every save the engine writes holds both; a game restarted without its variables'
  // quote characters would read its texts wrongly from then on.
  if (!from.HasField(kCaretField) || !from.HasField(kVariablesField)) return StagedRead::kIncomplete;
  CGameState& staged = read.state;
  // A load replaces the keys of the roles, not the wheel flags that the game set.
  if (engine) *staged.keyConfig = *engine->keyConfig;
  bool callsTooDeep = false;
  VisitGameStateFields(staged, staged, StagedFieldReader{from, callsTooDeep});
  read.variables = std::make_unique<CVelmoraVariables>();
  read.variables->SetMostLoaded(mostVariables);
  if (engine) read.variables->SetCharset(engine->charsetKind);
  const bool wasOverBound = from.IsOverBound();
  from.Read(*read.variables, kVariablesField);
  // Every scope belongs to a call.
  callsTooDeep = callsTooDeep || (!wasOverBound && from.IsOverBound() && !read.variables->LoadedPastBounds());
  // The game-wide variables live in their own files: a slot save brings none, nor a
  // scope that would hide them.
  read.keptElsewhere = read.variables->DropKeptElsewhere();
  // A scope is a call's: one left without its call would hide the game's variables of
  // its names from then on, through every later save. The engine pushes and pops them
  // together, so the player's own saves lose nothing here.
  read.scopesWithoutCall = read.variables->PairScopesWithCalls(staged.callStack.size());
  from.Read(read.attached, kAttachedMessageLayersField);
  from.Read(read.settingMarks, kSettingMarksField);
  read.backlog = std::make_unique<CBackLog>(engine);
  from.Read(*read.backlog, kBacklogField);
  // The mark was judged with the file; read here, a file cut inside it is told as such.
  std::string mark;
  from.Read(mark, CSaveMark::kField);
  if (read.variables->LoadedPastBounds() || !read.variables->LoadedSize().WithinBounds())
    return StagedRead::kPastBounds;
  if (callsTooDeep) return StagedRead::kCallsTooDeep;
  if (from.IsDamaged()) return StagedRead::kDamaged;
  return StagedRead::kWhole;
}

bool CSaveData::ReadState(CSerializer& from, const std::string& name, Origin origin, uint64_t fileBytes) {
  CVelmora& engine = *engine_;
  // A save from elsewhere leaves the game room in the variable store beside its own and
  // the game-wide variables the game holds, so that saveg.dat and system.dat, read again
  // after it, fit, and the game's later flags and locals too; an image of more than that
  // is not even read. The variables of the frames' local scopes count with the others.
  const CVariables::Size room = origin == Origin::kForeign ? kRoomForTheGame : CVariables::Size();
  CStagedGameState read;
  switch (StageGameState(from, &engine, read, CVariables::kMostVariables - room.count)) {
    case StagedRead::kWhole:
      break;
    case StagedRead::kPastBounds:
      LogPastBounds(engine, name, room);
      return true;
    case StagedRead::kCallsTooDeep:
      engine.Log(1, "%s: 呼び出しが%u段を超えるため、読み込みません。", name.c_str(),
                 static_cast<unsigned>(CVelmora::kMaxCallDepth));
      return true;
    case StagedRead::kIncomplete:
    case StagedRead::kDamaged:
      engine.Log(1, "%s: 壊れているため、読み込みません。", name.c_str());
      return true;
  }
  CVariables::Size held = read.variables->LoadedSize();
  held += engine.variables->GameWideSize();
  held += room;
  if (!held.WithinBounds()) {
    LogPastBounds(engine, name, room);
    return true;
  }
  // A load of a file in a row that what its reading made could not fit is refused,
  // before anything changes.
  const uint64_t content = CForeignLoads::ContentCost(from.MemoryMade(), read.variables->LoadedSize());
  if (fileBytes != 0 && !engine.foreignLoads.TakeContent(content, engine.TakenInputs())) {
    LogRefusedInARow(name);
    return true;
  }
  CGameState& staged = read.state;
  CBackLog& backlog = *read.backlog;
  std::vector<std::string>& attached = read.attached;
  std::unique_ptr<CVelmoraVariables>& variables = read.variables;
  const size_t keptElsewhere = read.keptElsewhere;
  CSavedStateFilter filter(engine, name, origin);
  if (filter.Refuses(staged)) return true;
  if (keptElsewhere != 0)
    engine.Log(1, "%s: g.、s.、t. で始まる変数はセーブデータから受け取りません。", name.c_str());
  if (read.scopesWithoutCall != 0)
    engine.Log(1, "%s: 呼び出しのないローカル変数のスコープ%lu個はセーブデータから受け取りません。",
               name.c_str(), static_cast<unsigned long>(read.scopesWithoutCall));
  // How the game's expressions read is the game's: no script sets the quote characters.
  if (origin == Origin::kForeign && variables->TakeQuotesOf(*engine.variables))
    engine.Log(1, "%s: 式の引用符はセーブデータから受け取りません。", name.c_str());
  filter.Admit(staged, backlog, attached, read.settingMarks);
  // Its pages' text areas and boxes are held to the screen.
  if (origin == Origin::kForeign)
    HoldSavedPageSizes(staged, backlog, engine.stage->GetWidth(), engine.stage->GetHeight());
  // Told from the state before its fields move into the game.
  CSettingMarks settingMarks =
      filter.SettingMarksAfterLoad([&from](int32_t field) { return from.HasField(field); });
  TrimSavedTweenLists(engine, staged, backlog, name);
  TrimSavedMessageLayers(engine, staged, attached, name);
  // What a save from elsewhere brings back runs within one budget (foreignloadwork.h), and
  // so do the blocks of the player's own save that came from elsewhere (foreignmarks.h);
  // the load's own work, measured from the start, is charged to it.
  const bool foreign = origin == Origin::kForeign;
  uint32_t foreignLoad = 0;
  if (foreign || CountMarkedBlocks(staged, backlog) != 0) {
    foreignLoad =
        engine.foreignLoads.Begin(name, engine.foreignLoadBudget, engine.TakenInputs(), replayBudgetLimit);
    GiveBlocksToLoad(staged, backlog, foreignLoad, !foreign);
  }

  // The file is sound: the game starts afresh and takes what was read.
  // The old backlog goes only once the pages are replayed: the fonts it holds open are
  // those the saved pages use, and a font file read anew costs more than the replay.
  const std::shared_ptr<CBackLog> previousBacklog = engine.backlog;
  engine.Init();
  // The Lua handler names, and their marks, are in place before the game-wide files are
  // read again, which runs onLoad.
  TakeStagedFields(staged, from, filter, engine, *this);
  engine.settingMarks = std::move(settingMarks);
  engine.ReplaceVariables(std::move(variables));
  ReadSaveFile("saveg.dat");
  ReadSaveFile("system.dat");
  engine.RegisterSystemVariables();
  engine.backlog = std::make_shared<CBackLog>(&engine);
  engine.backlog->TakeSaved(backlog);

  std::vector<std::string> scripts;
  for (const CCaret& frame : engine.callStack) scripts.push_back(frame.file);
  scripts.push_back(engine.caret.file);
  for (std::string& script : scripts)
    if (!script.empty()) engine.LoadScript(script);
  RepairCallStack();

  engine.SetState(CVelmora::RESTORING);
  // The blocks of the player's own save that it replays are the player's, but for those
  // that came from elsewhere, which carry their load.
  ReplayingLoad replaying(engine, foreign ? foreignLoad : 0);
  CStage& stage = *engine.stage;
  for (const std::string& layer : attached) stage.AddMessageLayer(layer, 1);
  for (const auto& [layer, stack] : pageStartProperties) {
    engine.fonts[layer] = stack;
    if (stack.empty()) continue;
    stage.AddMessageLayer(layer, 0);
    stage.currentMessageLayer->GetProperty() = stack.back();
  }
  // What does not run is not kept, so that no later save brings it back.
  for (const auto& [layer, block] : std::map<std::string, CScriptBlock>(pageStartSettings)) {
    stage.AddMessageLayer(layer, 0);
    if (engine.ReplayTag(block)) pageStartSettings.erase(layer);
  }

  // Pages and records replay within one budget of pixels: a save from elsewhere's is its
  // load's, which its later blocks go on taking from.
  CReplayBudget ownBudget(replayBudgetLimit);
  CReplayBudget& budget = foreignLoad != 0 ? engine.foreignLoads.Find(foreignLoad).Media().pixels : ownBudget;
  const std::string current = engine.currentMessageLayerName;
  for (const auto& [layer, blocks] : std::map<std::string, std::vector<CScriptBlock>>(pageBlocks)) {
    stage.AddMessageLayer(layer, 0);
    engine.currentMessageLayerName = layer;
    // The last text-tween marker tells whether the page was shown or taken away.
    bool shown = true;
    for (const CScriptBlock& block : blocks) {
      if (block.command == "scein") {
        shown = true;
      } else if (block.command == "sceout") {
        shown = false;
      } else if (ReplayPageBlock(engine, block, budget, name) == Replayed::kRefused) {
        EraseFirstEqual(pageBlocks[layer], block);
      }
    }
    CTextLayer& text = *stage.currentMessageLayer;
    if (shown) {
      text.StartCharTweens(TweensOf(engine.showTweens, layer), false);
    } else {
      text.StartCharTweens(TweensOf(engine.hideTweens, layer), false);
      text.AbortTweens();
    }
  }
  // The layer that shows the backlog, which the backlog tag made outside the tree and no
  // record brings back: without it the backlog would not open.
  if (!stage.messageLayers.count(engine.backlogMessageLayer))
    stage.AddMessageLayer(engine.backlogMessageLayer, 0);
  stage.AddMessageLayer(current, 0);
  engine.currentMessageLayerName = current;
  engine.variables->SetEngineString("s.current_message_layer", current);

  ReplayRecords(name, budget);
  for (const auto& [layer, glyph] : engine.glyphs) {
    for (const std::string* path : {&glyph.linePath, &glyph.pagePath}) {
      if (path->empty()) continue;
      if (std::shared_ptr<CLayerSet> node = stage.root->Find(*path)) node->SetVisible(false);
    }
  }
  if (musicRecorded && engine.ReplayTag(musicBlock)) {
    musicRecorded = false;
    musicBlock = CScriptBlock();
  }
  for (const auto& [id, block] : std::map<std::string, CScriptBlock>(soundEffectBlocks))
    if (engine.ReplayTag(block)) soundEffectBlocks.erase(id);
  engine.EndWait();
  return false;
}

}  // namespace velmora
