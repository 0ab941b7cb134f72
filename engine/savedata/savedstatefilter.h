// What a slot save may bring into the running game.
//
// A save file is outside data: players pass saves around and the save transfer brings
// them over plain HTTP. Loading one must run no code and reach nothing outside the
// game that the game's own scripts would not. So:
// - the scripts that the cursor, the call stack, the macro list and the right-click
//   script name must be the game's own (IsGameScriptName); a save naming others is
//   refused whole (one holding more calls than the engine ever makes is refused as it
//   is read);
// - the replay runs only what the recorders can have written: layer records of the
//   layer, layer-event and video tags that record themselves, page blocks of the
//   message, font, text-tween, link, glyph and voice tags, sound records of the music
//   and effect tags;
// - a block that runs later (an event or push handler, a layer-event binding, a link)
//   and whose command or handler runs Lua or native code or reaches outside the game,
//   and any block queued on a cursor but the page breaks the engine queues itself, is
//   kept only when a block with the same command and parameters stands in the game's
//   own scripts; one that names a script (to jump to, to call, to add as a macro file
//   or as the right-click script) must name one of the game's;
// - a Lua handler name must not lead to a built-in function.
// Whatever is dropped is logged with the save file's name.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cblockqueue.h"
#include "engine/cscriptblock.h"

namespace velmora {

class CVelmora;
class CSaveData;
struct CGameState;

class CSavedStateFilter {
 public:
  CSavedStateFilter(CVelmora& engine, std::string saveName);
  ~CSavedStateFilter();
  CSavedStateFilter(const CSavedStateFilter&) = delete;
  CSavedStateFilter& operator=(const CSavedStateFilter&) = delete;

  // True, logged, when the state read from the file cannot be loaded at all.
  bool Refuses(const CGameState& state);
  // Drops, logging each, what the save may not bring from the engine's members and the
  // records just read into them.
  void DropFromEngine(CSaveData& records);

 private:
  // A record of a kind that no recorder writes: logged, and true.
  bool RefuseUnrecorded(const CScriptBlock& block);
  // What holds a block that runs later: a record of the screen (a layer binding, a
  // link), an event block or push handler (which jumps to its "file" whatever its
  // command), or a cursor's queue (which runs whatever it holds).
  enum class Holder { kRecord, kEvent, kQueue };
  // A block that runs later, kept (true) or dropped with a log line.
  bool AdmitsLater(const CScriptBlock& block, Holder holder);
  // A block of the game's own scripts has the block's command (or handler) and
  // parameters; with `scriptFile`, whatever its "file".
  bool IsGameBlock(const CScriptBlock& block, bool scriptFile);
  void LoadGameBlocks();
  void LogDropped(const CScriptBlock& block, const char* message);
  // Keeps in each list the blocks of the tags that write it, as far as AdmitsLater
  // lets them.
  void KeepRecorded(std::map<std::string, std::vector<CScriptBlock>>& lists,
                    const std::set<std::string>& recorders);
  void DropFromQueue(CBlockQueue& queue);
  void DropHandlerName(std::string& name);

  CVelmora& engine_;
  std::string saveName_;
  // Every block of the game's own scripts, gathered at the first question.
  std::unique_ptr<std::vector<CScriptBlock>> gameBlocks_;
};

}  // namespace velmora
