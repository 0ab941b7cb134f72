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
// - a script that a block jumps to must be an ".iet" file of the game's;
// - its debug mode and level are not taken, and a Lua handler name that leads to a
//   built-in function is dropped.
// For saves of either kind:
// - the scripts that the cursor and the calls name must be scripts of the game's, as
//   the engine would open them (FindScriptSource); a save naming another is refused
//   whole. A refused macro file or right-click script falls back to the engine's own.
// - a cursor saved in a state that would wait for what the loaded game does not have
//   (a wait without its end, a transition, a movie, a dialog) runs on from its place.
// Whatever is dropped or replaced is logged under the save file's name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/cscriptblock.h"
#include "engine/savedata/csavedata.h"

namespace velmora {

class CBlockQueue;
class CGameBlockIndex;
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
  // Makes the state read what the game may take, logging what it drops or replaces,
  // before anything of the running game changes.
  void Admit(CGameState& state);
  // False for a field of the archive that this save does not bring.
  bool Takes(int32_t field) const;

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
  // A block that the save may bring back (true), or one dropped (logged under `field`).
  bool Admits(const CScriptBlock& block, Holder holder, int32_t field);
  void AdmitCursors(CGameState& state);
  // Every block of the state that runs later, by its holder.
  void AdmitHeldBlocks(CGameState& state);
  void AdmitNames(CGameState& state);
  void AdmitQueue(CBlockQueue& queue, int32_t field);
  void AdmitLists(std::map<std::string, std::vector<CScriptBlock>>& lists, int32_t field);
  void AdmitBlocks(std::map<std::string, CScriptBlock>& blocks, int32_t field);
  void AdmitHandlerName(std::string& name);
  void Drop(int32_t field, const CScriptBlock& block, const char* message);
  // Logs what was dropped: a line per block, or one with the count for a field that
  // lost many.
  void LogDropped();

  CVelmora& engine_;
  std::string saveName_;
  CSaveData::Origin origin_;
  std::map<std::string, Script> scripts_;
  std::unique_ptr<CGameBlockIndex> index_;
  // While asking, Admits keeps every block and gathers the acting ones in asked_ for the
  // index to look for.
  bool asking_ = false;
  std::vector<const CScriptBlock*> asked_;
  // Per field: how many blocks were dropped, and the log lines of the first few.
  struct Dropped {
    size_t count = 0;
    std::vector<std::string> lines;
  };
  std::map<int32_t, Dropped> dropped_;
};

}  // namespace velmora
