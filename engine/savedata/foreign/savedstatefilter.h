// What a slot save may bring into the running game.
//
// A save the engine wrote itself (its mark tells, savemark.h) is the player's own game
// and comes back whole: every queued block, handler, record and setting. A save from
// anywhere else (a server, another player, another machine, an older build, a forged
// file) is outside data: it comes back as data (variables, settings, pictures, text,
// sound and positions) and runs nothing that the game's scripts would not:
// - a block of an inert tag (inerttags.h: one that only shows, moves, sounds, sets
//   variables or text, or moves the cursor) comes back as the save holds it;
// - any other block comes back only as a literal copy of a block of the game's own
//   scripts (gameblockindex.h); an event or push handler is judged by what it runs, its
//   handler and its jump;
// - a script that a block jumps to must be an ".iet" file of the game's that is there
//   when the save loads;
// - its settings are judged by their rules (settingrules.h): its debug mode and level
//   and its Lua handler names are never taken, the game's staying as they were;
// - the blocks of its backlog's pages are judged as its current page's are: a script
//   may list them and run them again;
// - a record (a page, a page's settings, a layer's records, the music, a sound effect)
//   holds only the kinds of block that the engine records there (recordedkinds.h): a
//   script that lists a page runs what it lists as its own, past every rule here. Of a
//   link or a layer's event binding or tween it keeps the handler only where the game's
//   scripts hold the very block; elsewhere it keeps the jump;
// - a block whose tag text (CScriptBlock::ToTagText) would not read back through the
//   tag tag as itself is dropped: a script that lists it and runs the listing would run
//   another block than the one judged here;
// - a movie over the game that the player could not leave (a `video` block, run or as a
//   handler, without `id` and with a `skip` other than 1) is made skippable (skip 1),
//   unless it is a literal copy of a block of the game's own.
// For saves of either kind:
// - the scripts that the cursor and the calls name must be scripts of the game's, as
//   the engine would open them (FindScriptSource); a save naming another is refused
//   whole. A refused macro file or right-click script falls back to the engine's own.
// - a cursor saved in a state that would wait for what the loaded game does not have
//   (a wait without its end, a transition, a movie, a dialog) runs on from its place, and
//   the right-click script runs only with a call to return from.
// - the settings that a block from elsewhere changed before the player's own save was
//   written (settingmarks.h) are judged as a save from elsewhere's are, and so are the
//   kinds and the handlers of the blocks from elsewhere in its records (foreignmarks.h).
// Whatever is dropped or replaced is logged under the save file's name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/cscriptblock.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/foreign/settingmarks.h"

namespace velmora {

// How a save from elsewhere's blocks, and the texts that scripts turn into blocks, are
// held once the save is loaded, wherever they go later.
enum class ForeignBlockRule {
  // Run later: queued, replayed, or handed to the handler they name when a tween, an
  // event or a click ends. Kept only when inert (inerttags.h) or a literal copy of a
  // block of the game's own, with the scripts they name the game's; a block whose tag
  // text would not read back as itself is dropped; an unskippable movie is made
  // skippable unless a literal copy. A record holds only the kinds that the engine
  // records there, and a link's or a layer event's handler only as the game's very
  // block (recordedkinds.h).
  kRunsWhenJudged,
  // An event or push binding: judged the same way by what it runs, its jump and its
  // handler, its own command never running.
  kBindingWhenJudged,
  // Compared with the game's blocks to find the cursor's place again; never run.
  kComparedOnly,
  // Text properties, listed to scripts as `font` tags: the command is always "font",
  // and every text in them is escaped, so that it reads back as a value.
  kFontTagValues,
  // Texts the engine never runs. A game that runs one through `tag` (a listing that
  // found nothing and stored nothing leaves the save's own value there) chooses to.
  kTextsTheGameMayRun,
  // The name of a Lua function the engine calls: a save from elsewhere brings none, the
  // game's own staying as they were before the load (settingrules.h).
  kLuaFunctionName,
};

struct ForeignBlockField {
  int32_t field;
  ForeignBlockRule rule;
  const char* holds;
};

// Every field of a slot save that holds blocks or the text of blocks, with its rule. A
// field can hold blocks of two kinds (a cursor's queue and its resume block), each with
// its line. Link handlers are page blocks, and the handlers of layer events and tweens
// are parameters of layer records.
inline constexpr ForeignBlockField kForeignBlockFields[] = {
    {3, ForeignBlockRule::kRunsWhenJudged, "the cursor's queue"},
    {3, ForeignBlockRule::kComparedOnly, "the cursor's resume block"},
    {4, ForeignBlockRule::kRunsWhenJudged, "the queues of the calls' cursors"},
    {4, ForeignBlockRule::kComparedOnly, "the resume blocks of the calls' cursors"},
    {24, ForeignBlockRule::kRunsWhenJudged, "the page blocks, links among them: replayed and listed"},
    {25, ForeignBlockRule::kFontTagValues, "the pages' starting text properties, listed with allfont"},
    {26, ForeignBlockRule::kRunsWhenJudged, "the layer records, with their event and tween handlers"},
    {29, ForeignBlockRule::kRunsWhenJudged, "the music block"},
    {30, ForeignBlockRule::kTextsTheGameMayRun, "the variables"},
    {31, ForeignBlockRule::kRunsWhenJudged, "the backlog's page blocks: shown again and listed"},
    {31, ForeignBlockRule::kFontTagValues, "the backlog's text properties, listed with allfont"},
    {33, ForeignBlockRule::kBindingWhenJudged, "the dirchg event block"},
    {34, ForeignBlockRule::kLuaFunctionName, "the frame's Lua handler"},
    {38, ForeignBlockRule::kLuaFunctionName, "the Lua handler of a click wait's start"},
    {40, ForeignBlockRule::kBindingWhenJudged, "the automodein event block"},
    {41, ForeignBlockRule::kBindingWhenJudged, "the automodeout event block"},
    {42, ForeignBlockRule::kBindingWhenJudged, "the commandskipin event block"},
    {43, ForeignBlockRule::kBindingWhenJudged, "the commandskipout event block"},
    {44, ForeignBlockRule::kBindingWhenJudged, "the controlskipin event block"},
    {45, ForeignBlockRule::kBindingWhenJudged, "the controlskipout event block"},
    {46, ForeignBlockRule::kBindingWhenJudged, "the hidein event block"},
    {47, ForeignBlockRule::kBindingWhenJudged, "the hideout event block"},
    {48, ForeignBlockRule::kBindingWhenJudged, "the backlogin event block"},
    {49, ForeignBlockRule::kBindingWhenJudged, "the backlogout event block"},
    {50, ForeignBlockRule::kLuaFunctionName, "the Lua handler of a click wait's end"},
    {53, ForeignBlockRule::kRunsWhenJudged, "the sound effect blocks"},
    {56, ForeignBlockRule::kBindingWhenJudged, "the push handlers"},
    {63, ForeignBlockRule::kFontTagValues, "the default text property, which pages start from"},
    {66, ForeignBlockRule::kRunsWhenJudged, "the pages' starting settings, replayed"},
    {67, ForeignBlockRule::kRunsWhenJudged, "the settings waiting for the next page, replayed"},
    {69, ForeignBlockRule::kLuaFunctionName, "the Lua handler of a save"},
    {70, ForeignBlockRule::kLuaFunctionName, "the Lua handler of a load"},
};

class CBackLog;
class CBlockQueue;
class CGameBlockIndex;
class CSettingRules;
class CVelmora;
struct CGameState;

class CSavedStateFilter {
 public:
  CSavedStateFilter(CVelmora& engine, std::string saveName, CSaveData::Origin origin);
  ~CSavedStateFilter();
  CSavedStateFilter(const CSavedStateFilter&) = delete;
  CSavedStateFilter& operator=(const CSavedStateFilter&) = delete;

  // True, logged, when the state read from the file cannot be loaded at all.
  bool Refuses(const CGameState& state);
  // Makes the state and the backlog read what the game may take, logging what it drops
  // or replaces, before anything of the running game changes. `attached` are the save's
  // message layers in the tree, `marks` its settings from elsewhere (settingmarks.h).
  void Admit(CGameState& state, CBackLog& backlog, const std::vector<std::string>& attached,
             const CSettingMarks& marks);
  // True for a field of the archive that the game takes from the state: one the archive
  // holds (`inArchive`) and this save brings.
  bool Takes(int32_t field, bool inArchive) const;
  // The marks of the settings as the load leaves them (CSettingRules::MarksAfterLoad).
  CSettingMarks SettingMarksAfterLoad(const std::function<bool(int32_t)>& inArchive) const;

 private:
  // How a block is run: by itself (queued, replayed), or, for an event block or a push
  // handler, through its jump and its handler only.
  enum class Holder { kRuns, kEvent };

  enum class Script {
    kGame,     // a script of the game's
    kMissing,  // no file of the name, which may be a script's
    kRefused,  // no script of the game's, or not one that a save of this origin may name
  };
  Script FindScript(const std::string& name);
  // True when a block or a setting may name `name` as a script: it is none that is
  // refused (FindScript). An empty name names none.
  bool IsScript(const std::string& name);
  // True when the cursor or a call may stand in `name`: a script of the game's, or, for
  // the player's own save, one that is gone.
  bool RunsIn(const std::string& name);
  // A block that the save may bring back (true), made skippable where it is a movie
  // that the player could not leave, or one dropped (logged under `field`).
  bool Admits(CScriptBlock& block, Holder holder, int32_t field);
  // Drops from the records every block from elsewhere of a kind that the engine does not
  // record there (RecordedThere): all of a save from elsewhere's, the marked ones of the
  // player's own.
  void AdmitRecordKinds(CGameState& state, CBackLog& backlog);
  // The handlers that the marked blocks of the player's own save hand parameters to
  // (HandsToAHandler): asked for, or judged.
  void AdmitMarkedHandlers(CGameState& state, CBackLog& backlog);
  // Keeps a block's handler when the game holds the block; else drops it, logged.
  void JudgeHandler(int32_t field, CScriptBlock& block);
  void AdmitCursors(CGameState& state);
  // Every block of the state and the backlog that runs later, by its holder.
  void AdmitHeldBlocks(CGameState& state, CBackLog& backlog);
  void AdmitNames(CGameState& state);
  void AdmitQueue(CBlockQueue& queue, int32_t field);
  void AdmitList(std::vector<CScriptBlock>& blocks, int32_t field);
  void AdmitLists(std::map<std::string, std::vector<CScriptBlock>>& lists, int32_t field);
  void AdmitBlocks(std::map<std::string, CScriptBlock>& blocks, int32_t field);
  void MakeSkippable(int32_t field, CScriptBlock& block);
  // What was dropped or changed, per field: how many blocks, and the log lines of the
  // first few.
  struct Noted {
    size_t count = 0;
    std::vector<std::string> lines;
  };
  void Note(std::map<int32_t, Noted>& noted, int32_t field, const CScriptBlock& block, const char* message);
  // Logs what was dropped and changed: a line per block, or one with the count for a
  // field that lost or changed many.
  void LogNoted();

  CVelmora& engine_;
  std::string saveName_;
  CSaveData::Origin origin_;
  std::map<std::string, Script> scripts_;
  std::unique_ptr<CGameBlockIndex> index_;
  CSettingMarks marks_;
  std::unique_ptr<CSettingRules> rules_;
  // While asking, Admits keeps every block and gathers the acting ones in asked_ for the
  // index to look for.
  bool asking_ = false;
  std::vector<const CScriptBlock*> asked_;
  std::map<int32_t, Noted> dropped_;
  std::map<int32_t, Noted> madeSkippable_;
  std::map<int32_t, Noted> handlersDropped_;
};

}  // namespace velmora
