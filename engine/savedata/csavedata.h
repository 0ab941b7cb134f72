// The engine's save data: the save files in the save folder and the replay records of
// the current game.
//
// Every save file is an eight-byte header (CSaveFileHeader: "BOW", a kind byte, the
// version) and a tagged-field archive, written through a temporary file and a rename,
// so a crash never leaves one half-written or costs the one that was there. saveg.dat
// (kind 'G') and system.dat (kind 'X') carry the global data (globaldata.h); slot saves
// and autosave.dat (kind 'S') the game state (gamestatefields.h), from which loading
// rebuilds the screen and the sound by running the recorded tags again. A file that is
// cut short or damaged is not read at all, and a slot save is outside data that may
// bring only what the game's own scripts could (savedstatefilter.h).
//
// A save file can also be kept in step with a copy on a save-transfer server
// (csavedata_sync.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/file/filewrites.h"
#include "classes/graphics/isurface.h"
#include "classes/script/cvariables.h"
#include "classes/text/cfontproperty.h"
#include "classes/text/cfontstack.h"
#include "engine/cscriptblock.h"
#include "engine/savedata/savemark.h"

namespace velmora {

class CReplayBudget;
class CSaveFileQueue;
class CSerializer;
class CVelmora;

class CSaveData {
 public:
  // The serializer extension for the character-tween records of the text layers
  // (ctweeninfoserializer.h).
  class CTweenInfoSerializer;

  // Registers a CTweenInfoSerializer with the process's serializer extensions.
  explicit CSaveData(CVelmora* engine);
  // Puts the files still being written in place first.
  ~CSaveData();

  // When a save file is done: before the call returns, or beside the game for the
  // saves it makes as it goes (a click wait's, a load's), which must not cost a frame
  // the wait for the disk (csavefilequeue.h). Either way the file reaches the disk
  // whole before it replaces the old one, and the game reads what it last saved. A
  // write that fails beside the game is logged at the next save.
  enum class Writing { kNow, kInBackground };

  // Reads a save file from the save folder; true on failure: the file is missing,
  // too large to be a save, has another header or version, or is not whole, or a slot
  // save is one that the game may not take (each logged but a missing file). Nothing
  // is read then and no hook runs. A kind that holds nothing for this engine reads as
  // success. After a read the Lua handler onLoad, when set, is called with
  // {"file" = name}.
  bool ReadSaveFile(const std::string& name);
  // Reads saveg.dat or system.dat at the start of a game. One that is there but cannot
  // be read (damaged, or written by another version) would be replaced by the next
  // write and the player's game-wide data lost for good: it is kept as name + ".bad"
  // (replacing an older one) and logged. A folder in the file's place is logged too.
  void ReadGlobalFile(const std::string& name);
  // Writes a slot save of the current game, with or without the backlog. A name that
  // leaves the save folder, and a file that cannot be written, are logged.
  void Save(const std::string& name, bool withBacklog, Writing writing = Writing::kNow,
            FileNamer namer = FileNamer::kEngine);
  // Fills the archive with the game state; the call stack's frames are stamped with
  // the blocks they return to first.
  void WriteState(CSerializer& into, bool withBacklog);
  // Where a game state comes from: a save the engine wrote itself, which carries this
  // user's mark (savemark.h) and comes back whole, or one from anywhere else, which
  // comes back as data only (savedstatefilter.h).
  enum class Origin { kOwn, kForeign };
  // Restores the game from a game-state archive read from the file `name`: the engine
  // starts afresh, takes the saved state and replays the records. True, with the game
  // unchanged, when the archive is not whole or its cursor or calls name a script that
  // is not the game's. A load in a row that what reading the `fileBytes` of its file
  // made could not fit is refused (foreignloads.h); an archive that no file holds (0: a
  // state of the engine's own put back) is no load in a row.
  bool ReadState(CSerializer& from, const std::string& name, Origin origin, uint64_t fileBytes = 0);
  // Writes saveg.dat and then system.dat; unless forced, only when a "g." variable
  // changed since the last write. A failed write is logged; one of saveg.dat keeps
  // that change marked, so that the next chance writes it again.
  void SaveGlobalData(bool force, Writing writing = Writing::kNow);
  // Calls the Lua handler onSave, when set, with {"file" = name}, then writes the
  // header of `kind` and the serializer's archive as `name` in the save folder,
  // creating its folders; a game state ('S') carries this user's mark. True when the
  // file could not be written (the old one then stays); nothing is reported but a file
  // in the way that is no save (a script, a picture, the program), which is never
  // replaced. A file over kMaxFileSize, which no load reads, is not written. In the
  // background only a failure to start the file is told here; the rest is logged later
  // (see Writing).
  bool WriteSaveFile(const std::string& name, CSerializer* serializer, char kind,
                     Writing writing = Writing::kNow, FileNamer namer = FileNamer::kEngine);
  // A variable holds at most 16 MiB of text, and a save a few such texts at most
  // beside everything else it holds; a larger file is not one of ours.
  static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;
  // What a save from elsewhere leaves of the variable store's bounds to the game that
  // goes on after its load: its variables, with the game-wide ones the game holds, may
  // take the rest. An ordinary game keeps well under ten thousand variables and a
  // megabyte, those it keeps anyway among them: the room is for those it makes
  // afterwards (a flag of an ending, its locals, what a new scene sets), which a save at
  // the bounds would leave without a place. The player's own saves take up to the whole
  // bounds, as the game that wrote them held.
  static constexpr CVariables::Size kRoomForTheGame{8192, size_t{8} << 20};

  // Keeps the save file `file` in step with its copy on the save-transfer server at
  // `server`: the newer of the two replaces the older (csavedata_sync.cpp). The empty
  // text when that worked or nothing had to be done, else the message of the failure.
  static std::string SyncSaveData(const std::string& file, const std::string& server,
                                  const std::string& appname, const std::string& id, const std::string& pass,
                                  FileNamer namer = FileNamer::kEngine);
  // Empties the replay records of the current game.
  void ClearRecords();

  // Folds the block into the newest record of its "id" with the same command whose
  // parameters named by `keys` equal the block's (with no keys, the newest record of
  // the command): the block's parameters are copied over, the record keeps its place.
  // Without a match the block is appended when `append`. A block without "id" is not
  // stored.
  void StoreTagBlock(const CScriptBlock& block, const std::set<std::string>& keys = {}, bool append = true);
  // Removes the newest record of `id` with the command and every value of `values`
  // (with none, the newest record of the command); with `all`, every such record.
  void EraseTagBlock(const std::string& id, const std::string& command,
                     const std::map<std::string, std::string>& values = {}, bool all = true);
  // Removes the records of every id below `path` ("path.child", "path.child.more"),
  // whether or not a node stands there now.
  void EraseRecordsBelow(const std::string& path);
  // Runs every record again with the engine's own flag set, ids in key order: the
  // "lyc" records first, so that every layer exists before anything refers to it,
  // then all the others, within a budget of pixels (replaybudget.h): `budget`, which a
  // load shares with its pages, or one of replayBudgetLimit. What is dropped is logged
  // under the name of the save `saveName`.
  void ReplayRecords(const std::string& saveName);
  void ReplayRecords(const std::string& saveName, CReplayBudget& budget);
  // Moves each return position of the call stack to its stamped block when the
  // script changed since the save, logging each repair and each failure.
  void RepairCallStack();

  // The limit of the budget of pixels within which each load replays its pages and
  // records, and each save from elsewhere's blocks make their pictures (replaybudget.h):
  // ISurface::MAX_BYTES, one picture's worth, unless set.
  int64_t replayBudgetLimit = ISurface::MAX_BYTES;

  // Replay records: per layer id, the tags that made and changed the layer, in order.
  std::map<std::string, std::vector<CScriptBlock>> layerRecords;
  // The blocks of the current page of each message layer, which a page break hands to
  // the backlog.
  std::map<std::string, std::vector<CScriptBlock>> pageBlocks;
  // Per effect id, the block that started a looping effect (an empty block for an
  // effect played once), to start it again on loading.
  std::map<std::string, CScriptBlock> soundEffectBlocks;
  // The block that started the looping music, while musicRecorded.
  bool musicRecorded = false;
  CScriptBlock musicBlock;
  // Per message layer: the font-property stack as it stood when the current page
  // began, the layer-setting block (prohibit or indent) in force then, and the one
  // recorded during the page, which becomes the page-start one when the page clears.
  // The stacks share their entries with the font tags' stacks they were copied from.
  std::map<std::string, CFontStack> pageStartProperties;
  std::map<std::string, CScriptBlock> pageStartSettings;
  std::map<std::string, CScriptBlock> pendingSettings;

 private:
  // The whole plain file, read up to its real end rather than to a size told in
  // advance, or the bytes last saved as it while they are still on their way to the
  // disk. True when it cannot be opened or is too large to be a save (logged; one
  // that is so by its size is not read at all).
  bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes);
  // Logs the files that could not be written beside the game; a failed saveg.dat keeps
  // its change marked, so that the next chance writes it again.
  void ReportFailedWrites();

  // The key to mark a game state with, made when there is none; the first time it
  // cannot be had is logged. False: the save goes unmarked.
  bool TakeMarkKey();
  // Logs, once a run, why the key is not used and how to mend it (kReady and kMissing
  // need no word).
  void ReportKey(CSaveMark::Key key);
  // A load in a row refused: the budget of the load from elsewhere it follows could not
  // take it (foreignloads.h), and what that load left waiting goes.
  void LogRefusedInARow(const std::string& name);
  // True, logged, when `name` in the save folder holds a file that is no save.
  bool RefusesToReplace(const std::string& name);

  CVelmora* engine_;
  bool readingState_ = false;
  CSaveMark mark_;
  bool markKeyReported_ = false;
  std::unique_ptr<CSaveFileQueue> queue_;
};

}  // namespace velmora
