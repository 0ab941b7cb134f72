// The running game that the slot-save target reads its inputs into as saves, and the
// checks of what a save must never do, made after each input:
// - start a program, or open a file outside the game and save folders (every open and
//   every start of the process is watched while the input runs, open_interposer.h);
// - run a tag that runs code or reaches outside, when the save is not the player's
//   own: here their names lead to the unknown-tag path, whose log line tells that one
//   was run (but the `file` block of the game's Lua helper, games_lua_helper.h, which
//   the engine's own tag runs under its rules for a name Lua gave), and the game's own
//   such blocks (one of the boot script's, never reached, and the save folder's
//   script's where the saves lie in the game folder) are told apart by their place.
//   That holds for every block the input runs, those of the frames after the load too:
//   handlers run as tweens end, and blocks that the game's `tag` builds from the
//   listings of a page or the backlog. The player's own save may
//   run what the player's game queued;
// - get a script compiled that is not one of the game's (the foreign scripts mark
//   themselves in Lua when compiled; the engine's scripts must all be the game's);
// - change the debugging, when the save is not the player's own (the log that tells
//   the reaching tags depends on it);
// - change a file of the game (its script, a picture, the program);
// - change the player's other data, when the save is not the player's own: a "g."
//   variable (the game-wide data) or one of the player's settings ("s." canaries), set,
//   erased or added, in the game or as saveg.dat and system.dat keep them; or read a
//   file of the player's into a variable (a file operation's checksum);
// - load saves in a row past their budget, when the save is not the player's own: the
//   game's loads are watched (a tag filter of the watch's), and none may begin once the
//   game thread spent more processor time since the input's own load began than the
//   row may take (Limits::loadsInARowTime); the player's own save, whose game may load
//   itself for good, is held at kMostGameLoads, and one from elsewhere at
//   kMostForeignGameLoads, past which the next one is not run; nor may more than
//   kMostForeignLoadsInARow loads of saves from elsewhere follow the input's own load
//   (a load's file tells its origin, as the input's does);
// - make more variables than a game's store may hold (kMaxVariables), or, loaded from
//   elsewhere, leave the game less room in the store than CSaveData::kRoomForTheGame
//   (its later flags and locals would store nothing), judged right after the load;
// - show, from a save from elsewhere, more pictures than its load's budget of pixels
//   (kReplayBudget) and the game's own blocks make, the prepared copies that drawing its
//   layers keeps among them (kept_pictures.h), after the frames that follow its load and
//   at the end, or decode more than that after those frames (a picture that its budget
//   has no room for is refused from its header, decoded_pictures.h); or hold at once the
//   setups of more Vorbis sounds than one file's bound (kSoundSetupLimit), counted as
//   the engine's players open them (watched_sounds.h); or make each frame draw more of
//   its layers than kFrameScreens (drawn_area.h), or hold at once more sounds than
//   kMostSoundsAtOnce or more bytes of their buffers than kSoundBytesLimit, after the
//   frames that follow its load, after those of the later load of the game's own save
//   and at the end. The backlog's view that such a save binds renders in those frames,
//   where the heap's measure below sees what its pages hold;
// - read or rewind a looped sound more than a fill of the player's buffer needs, whoever
//   started it, or play a further round of it once the program was asked to end while
//   it filled, which the watch asks as the load again starts its loops (looped_fills.h);
// - take, from a save from elsewhere, more of the game thread's processor time in its
//   load and in its blocks after it than its budget allows (kForeignLoadTime), measured
//   by the watch's own clock whatever the engine charged, judged while it runs;
// - run a block from elsewhere whose counted work passed a block's own bound
//   (CForeignLoadWork::kBlockBound), judged on the largest block of its loads
//   (foreign_block_work.h);
// - hold more memory, or take more time, than a save may cost (Limits), judged while
//   the input runs too (input_watchdog.h), the frames after the load among it, so that
//   a runaway input ends naming this and where it ran;
// - cost more in a later load of the save that the game made where the input put its
//   cursor (kOwnSave), as the player loads it, than a load may: what a save from
//   elsewhere brought into that save stays weighed, as in its own load. The later load
//   and its frames are judged as a load of their own, by the same limits;
// - leave a cursor or a call frame waiting on an end that the loaded game did not set
//   (restored_waits.h), judged right after each load;
// - run a block of the load once the program was asked to end before it (an input's
//   choice, SlotInput): nothing of what the load replays is made;
// - be told own or foreign by the engine (CSaveMark::IsOwn) otherwise than by the
//   target, which marks and checks the input itself (own_save_mark.h);
// - when the save is not the player's own: hold after its load a block that reads back
//   through tag as another; hold, once the frames after it ran, a block of its load
//   whose budget is spent (held_blocks.h); start a movie over the game that the player
//   cannot leave (whose skip rule is not the click's);
// - when the save is not the player's own, after its load and again after its frames:
//   change the quote characters, name a Lua handler without the mark of its origin, or
//   leave a setting its rule refuses; leave a scope without its call frame or one that holds the player's
//   data; name a script the game did not have; leave a record it changed without its mark
//   (game_state_checks.h);
// - create, change or remove a code file of the game folder, whatever the save;
// - open as code a file that a write of the input made, or remove, rename or replace a
//   file that the game shipped, whatever the save (written_files_watch.h); when the save
//   is not the player's own, leave a record that holds a kind of block the engine does
//   not record there (recorded_kinds_watch.h), or have a Lua handler name reach what
//   is no Lua function of the game's (handler_probes.h);
// - once a budget of the input's loads is spent, run anything more of it: a handler
//   that jumps to the game's label that only a save's handler reaches.
//
// An input chooses (SlotInput) whether it is the player's own save, which the watch
// then marks under a key of its own, made at random for each watch and put where the
// engine reads the user's key: the user's data folder of the process is one beside the
// game folder, made for the watch. It chooses too whether the game keeps its
// saves in a folder of their own or in the game folder.
//
// The engine's budgets of time read the watch's clock (engine_clock.h), a step a block
// and a step an ask of long work, or the game thread's own time where that is more: what
// a load from elsewhere may run within its budget is then the same on every machine, as
// far as its work is quick, and never more than on the thread's own clock.
//
// Everything the watch makes lies in one temporary folder of its own (the game folder,
// the folder beside it that no save may reach, the user's data folder), removed with
// the watch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/script/cvariables.h"
#include "classes/sound/vorbissetupcost.h"
#include "engine/savedata/foreign/foreignloads.h"
#include "engine/savedata/savemark.h"
#include "platform/audio/audio_system.h"
#include "tests/fuzz/decoded_pictures.h"
#include "tests/fuzz/engine_clock.h"
#include "tests/fuzz/file_canaries.h"
#include "tests/fuzz/foreign_block_work.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/game_state_checks.h"
#include "tests/fuzz/game_thread_time.h"
#include "tests/fuzz/games_lua_helper.h"
#include "tests/fuzz/handler_probes.h"
#include "tests/fuzz/input_processor_time.h"
#include "tests/fuzz/input_watchdog.h"
#include "tests/fuzz/slot_save.h"
#include "tests/fuzz/watched_sounds.h"
#include "tests/fuzz/written_files_watch.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

struct lua_State;

namespace velmora {
class CLayerSet;
}  // namespace velmora

namespace velmora::fuzz {

class SlotSaveWatch {
 public:
  // The pixels within which a load of the target replays its records and pages, and the
  // blocks of a save from elsewhere make their pictures, rather than the engine's
  // gigabyte: an input that fills the budget stays well inside the limits, and passing
  // them tells of a fault.
  static constexpr int64_t kReplayBudget = int64_t{16} << 20;
  // The game thread's processor time that the blocks of a save from elsewhere and its
  // loads in a row may take together (CForeignLoadWork), in nanoseconds, rather than the
  // engine's budget, for the same reason: half of it, a second, which the sanitizer
  // builds spend on a tenth of the release build's work, and which holds no more memory
  // than the texts that Limits allows (a compile within it holds a few megabytes of
  // words).
  static constexpr uint64_t kForeignBudget = CForeignLoadWork::kBudget / 2;
  // The game thread's processor time that a load from elsewhere and its blocks in the
  // frames after it may take, measured by the watch's own clock (game_thread_time.h)
  // whatever the engine charged: kForeignBudget, the overrun of the block that passed it,
  // and the load's own reading, restart and replay, which the engine charges too but
  // which a save of the corpus's sizes (up to two megabytes) makes take up to 2.5 s of
  // the sanitizer build on a busy machine. Past four seconds, work went unmeasured or
  // unstopped; the game's own blocks where the save put the cursor are not counted.
  static constexpr std::chrono::milliseconds kForeignLoadTime{4000};
  // The game's loads that one input may run, one after the other with no input of the
  // player's between them (here there is none): the player's own save, whose game may
  // load itself for good, is held at a count, so that its input ends; a save from
  // elsewhere's loads end with the budget, which at least a quarter of a millisecond of each
  // (CForeignLoads::kLoadCost at the engine's fastest rate) spends: the count is there
  // for a fault that charges none.
  static constexpr int kMostGameLoads = 21;
  static constexpr int kMostForeignGameLoads = 2000;
  // The variables that one input may leave: as many as the engine's store holds, which
  // refuses the next one.
  static constexpr size_t kMaxVariables = CVariables::kMostVariables;
  // What a load may hold for each byte of its file, beside the texts of the text limit:
  // the engine's own promise for a save from elsewhere.
  static constexpr int64_t kHeldPerFileByte = 8;
  // The pictures that the game's own blocks show, which a save's cursor may run again:
  // its black screen of 800 x 600 and three small layers.
  static constexpr int64_t kGamesOwnPictures = int64_t{2} << 20;
  // The setups that the sounds of a load from elsewhere may hold at once: one file's
  // bound (CForeignMedia).
  static constexpr uint64_t kSoundSetupLimit = VorbisSetupCost::kMaxValues;
  // What each frame may draw of the layers of a save from elsewhere (drawn_area.h), in
  // screens of 800 x 600: the 48 screens that a load from elsewhere may make every frame
  // blend and prepare (CFrameArea), which the watch counts as it does or less, and two
  // for the layers that the game's own blocks make where a save puts the cursor (its
  // menu's slider of two pictures of 512 x 512, say). A fault that charges layers too
  // little, or not each layer that shares a picture, passes it: on the game's screen of
  // 64 x 48, a thousand layers turned by one tween draw 57 screens.
  static constexpr int64_t kScreen = int64_t{800} * 600;
  static constexpr int64_t kFrameScreens = 48 + 2;
  // The buffers that the sounds of a load from elsewhere may hold at once, as the watch
  // reckons them (watched_sounds.h), in bytes: the load's budget of what its results keep
  // (kReplayBudget), which its pictures share, and room for the game's own (it plays
  // none; a music of 44.1 kHz stereo, streamed, holds half a megabyte).
  static constexpr uint64_t kSoundBytesLimit = static_cast<uint64_t>(kReplayBudget) + (uint64_t{2} << 20);
  // The sounds that may be held at once for an input from elsewhere: the engine's 32 of
  // a load from elsewhere (CForeignSounds), and room for the game's own music, a voice
  // and a few effects. A fault that counts none plays a sound for every record.
  static constexpr uint32_t kMostSoundsAtOnce = 32 + 8;
  // The loads of saves from elsewhere that the game may run one after the other, with no
  // input of the player's between them, after the input's own load: the 16 that the
  // engine lets a row hold, the one past them it refuses, and a few more, so that a
  // count off by one is no finding. A row that no count stops loads for as long as its
  // budget lasts, hundreds of times for a small save.
  static constexpr int kMostForeignLoadsInARow = 24;

  struct Limits {
    // The processor time of the input (InputProcessorTime: its thread and those it
    // starts, not the fuzzer's nor other processes'): 64 seconds. An input with the
    // game's own save takes 50 to 200 ms (its two loads, the frames and a save). The
    // costliest that the engine lets through is one block of the game's own at the work's
    // bound (evaluationwork.h), about a second of the release build's work, where a save
    // puts the cursor: the game's implode of a saved array whose size the save sets, some
    // 14 million rounds, 13 s in the sanitizer builds on a quiet machine, whose hash
    // lookups cost there ten times and more what they cost in the release build, and up
    // to 38 s on a machine busy with other work, which stretches even the processor time
    // of an input that touches many new pages; beside it, the work of the blocks and loads
    // that the save brought, within kForeignBudget. Work without bound passes it within a
    // minute or two.
    std::chrono::milliseconds processorTime{64000};
    // The time that passes, for an input that waits rather than works: half the
    // fuzzer's own limit, which is there for hangs (tools/fuzz.sh).
    std::chrono::milliseconds time{90000};
    // The heap that an input may hold beyond what a load of the game's own save held:
    // one load's pictures, within kReplayBudget (CReplayBudget; a picture is held once,
    // its drawing keeps no copy on the heap, and the next load's pictures come after
    // the last one's are gone), and as much again for the texts, blocks and tween lists
    // that a save of the corpus's sizes (up to a few hundred kilobytes) brings. Measured
    // over the corpus: a little over the budget for a save whose pictures fill it, and
    // 5.4 MiB for any other (many text tweens over a page). Beyond that, the texts that
    // a save's blocks may make within the text limit: three of the largest (a value
    // kept, an operand and a result being made). The input's own bytes add
    // kHeldPerFileByte each. A load that kept the last load's pictures, or a save that
    // makes far more than its own size, passes this.
    int64_t heldBytes = 2 * kReplayBudget + 3 * static_cast<int64_t>(CVariables::kMaxTextSize);
    // The game thread's processor time since the input's own load from elsewhere began
    // after which no load in a row may begin: twice kForeignBudget, since the engine
    // charges neither the game's own blocks between the loads nor more than it measured
    // before the load that passed it, which it lets end.
    std::chrono::milliseconds loadsInARowTime{2 * kForeignBudget / 1000000};
    // The game thread's processor time of a load from elsewhere and of the frames after
    // it, and again of the later load of the save that the game made meanwhile
    // (kForeignLoadTime).
    std::chrono::milliseconds foreignLoadTime{kForeignLoadTime};
    // What becomes of a finding of the limits above made while the input runs: the
    // target ends the process naming it. EndInput tells it too.
    InputWatchdog::Report runaway = [](const Finding& finding) { FailInput("slot_save_fuzz", finding); };
  };

  // Starts the game, puts its files in place and reads the game's own save once, to
  // know what a load holds.
  explicit SlotSaveWatch(const Limits& limits);
  SlotSaveWatch() : SlotSaveWatch(Limits()) {}

  CVelmora& engine() { return *game_.engine(); }
  TextStateEngine& game() { return game_; }
  // What the load of the game's own save broke, "" when nothing.
  const Finding& startFinding() const { return startFinding_; }

  void BeginInput();
  // Loads `input` (SlotInput) as the slot file, runs and draws frames, saves again and
  // loads that once more, as a player going on would. An input that asks the program to
  // end before the load ends with the load, as the program would.
  void ReadSave(const std::string& input);
  // The slot file that ReadSave loads for `input`: the header and the archive, marked
  // as the player's own when the input chooses so.
  std::string SlotFile(const SlotInput& input);
  // True when the last input read was the player's own save: it carries the mark of
  // the target's key.
  bool inputIsOwn() const { return own_; }
  // The first property the input broke, "" when none.
  Finding EndInput();
  // The log lines of the last input that EndInput judged.
  const std::vector<std::string>& inputLog() const { return inputLog_; }

 private:
  bool MayOpen(const std::string& path) const;
  // Before each input, the game's own save is loaded again, so that the input starts
  // from it and a finding shows again with the input alone: the last input's game may
  // go on running what it queued (and log elsewhere, in its debugging, when it was the
  // player's own), and what a save does not hold (its variables, say) stays as the last
  // input left it, texts of the text limit among them. The player's other data is put
  // back as it was before the first input (the load writes its files).
  void RestoreTheGame();
  // Sets the player's other data, writes its files and notes them; a file of the
  // player's in the save folder and its checksum's texts. True on failure.
  bool MakePlayersData();
  // What the input changed of the player's other data, "" when nothing.
  Finding PlayersDataFinding();
  // A variable that holds the checksum of the player's file, "" when none does.
  Finding PlayersFileFinding();
  // Points the engine at the save folder that the input chose.
  void KeepSavesInGame(bool inGame);
  std::filesystem::path SaveFolder() const;
  // True for an unknown-tag line of the game's own reaching block.
  bool IsTheGamesOwnBlock(const std::string& line) const;
  // Makes the target's key, where the engine reads the user's key. True on failure.
  bool MakeKey();
  // Tells the origin of `file` as the target does, and judges the engine's telling.
  void TellOrigin(const std::string& file);
  // Loads the slot file `name` of the save folder, then judges the waits restored.
  void Load(const std::string& name, const CScriptBlock::Params& more = {});
  // Loads the slot file with the program asked to end first, as it ends then.
  void LoadAskedToEnd();
  // Loads, as the player would later, the save that the game made during the input
  // (kOwnSaveFile), when it made one, and runs its frames.
  void LoadTheGamesSave();
  // From now on the input's costs are those of a load of its own, of a file of
  // `fileBytes`; what it cost before is judged now.
  void JudgeAsALoadOfItsOwn(int64_t fileBytes);
  // What the load of a save from elsewhere left the game of the variable store, "" when
  // its room.
  Finding GameRoomFinding();
  // What the blocks of a load asked to end made, "" when nothing.
  Finding MadeAfterTheEndFinding();
  // Sets the game's tag filter that counts its loads: the load blocks of its scripts and
  // of queues, which the filter sees, less the watch's own loads.
  void InstallLoadCounter();
  static int CountGameLoad(lua_State* L);
  // Counts a load of the game's and judges it; true when it is not to run: past the
  // row's time, or past the count.
  bool RefusesGameLoad(const std::string& file);
  // Whether the slot file `name` of the save folder is a save from elsewhere: one that
  // is there and carries no mark of the player's key.
  bool IsFromElsewhere(const std::string& name) const;
  // The first of the limits that the input passed so far, "" when none.
  Finding CostFinding() const;
  // What a save from elsewhere's pictures and sounds passed, "" when nothing.
  Finding MediaFinding();
  // A block of a save from elsewhere runs now, as the engine tells its blocks apart;
  // asked from another thread while the game thread runs.
  bool ForeignBlockInForce();
  // Judges the game state by `check` (GameStateChecks), unless something of it was found.
  void JudgeGameState(Finding (GameStateChecks::*check)(CVelmora&, bool));

  Limits limits_;
  // The watch's temporary folder, the system's temporary folder while the watch lives.
  test::TempDir root_;
  test::ScopedEnv temporaryRoot_{"TMPDIR", root_.Native().c_str()};
  // The sound output, open before anything is watched and until the watch ends: the
  // audio library reads its own configuration, outside the game, as it opens, and an
  // output that closed with the last sound of one input would open again inside the
  // next. Made before the game, it goes after it, whose last music may hold a buffer.
  std::shared_ptr<platform::AudioDevice> soundOutput_ = platform::OpenAudioDevice();
  // The clock that the engine's budgets read (engine_clock.h), from the game's start.
  EngineClock engineClock_;
  TextStateEngine game_;
  std::unique_ptr<test::TempDir> userRoot_;
  std::unique_ptr<test::ScopedEnv> userData_;
  std::string gameFolder_;
  std::string userFolder_;
  std::string savesPath_;
  bool savesInGame_ = false;
  std::string key_;
  CSaveMark engineMark_;
  bool own_ = false;
  // What a load broke: the origin told otherwise, a wait restored on an end of the save;
  // saves loaded in a row.
  Finding loadFinding_;
  // What a save from elsewhere's pictures or sounds passed after its load's frames.
  Finding mediaFinding_;
  // The paths that the game's own scene shows (drawn_area.h).
  std::set<std::string> gamesOwnScene_;
  // The engine's sound players, as the watch counts them.
  WatchedSoundPlayers* players_ = nullptr;
  // The pictures decoded, and the work of each block from elsewhere, in the input.
  std::unique_ptr<DecodedPictures> decoded_;
  ForeignBlockWork blockWork_;
  // What the blocks held after the input's load broke (held_blocks.h).
  Finding heldFinding_;
  // What the game state after the input's loads broke (game_state_checks.h).
  std::unique_ptr<GameStateChecks> gameState_;
  Finding gameStateFinding_;
  // What the writes of the input did (written_files_watch.h), the kinds of block its
  // records held after a load from elsewhere, and where its handler names led.
  std::unique_ptr<WrittenFilesWatch> writtenFiles_;
  Finding recordedKindsFinding_;
  std::unique_ptr<HandlerProbes> handlerProbes_;
  std::unique_ptr<GamesLuaHelper> gamesLua_;
  int32_t gameDebugMode_ = 0;
  int32_t gameDebugLevel_ = 0;
  std::string ownBlockLine_;
  std::vector<std::string> inputLog_;
  std::vector<std::string> unknownLines_;
  std::unique_ptr<FileCanaries> canaries_;
  // The player's other data as it was before the first input; the texts of the
  // checksum of the player's file.
  std::map<std::string, std::string> playersData_;
  std::vector<std::string> playersFileChecksums_;
  // The input asked the program to end before its load, a request that waits until the
  // input is judged; the load took place (a refused one leaves the game as it was).
  bool askedToEnd_ = false;
  bool loadedAskedToEnd_ = false;
  // The game's loads in this input; the watch's own are not counted. The loads of saves
  // from elsewhere that the game ran since the watch's last load.
  int gameLoads_ = 0;
  int foreignLoadsInARow_ = 0;
  bool watchLoading_ = false;
  // What the input cost before a later load that is judged on its own, "" when nothing.
  Finding earlierCost_;
  // The game thread's processor time when the first load of the last row began (the
  // input's own load from elsewhere, or a load of the game's after the player's input).
  uint64_t rowStart_ = 0;
  std::unique_ptr<test::AllocationMeter> meter_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<InputProcessorTime> processorTime_;
  // The game thread's time of the load from elsewhere, and of its blocks in the frames
  // after it and in the later load of the game's save.
  GameThreadTime foreignTime_{[this] { return ForeignBlockInForce(); }};
  // Where the input is (its load, the frames after it, ...), for what the watchdog tells.
  std::atomic<const char*> stage_{""};
  int64_t normalHeldBytes_ = 0;
  // The size of the slot file of the input.
  std::atomic<int64_t> fileBytes_{0};
  std::string normalFile_;
  Finding startFinding_;
  // Last: its thread judges the members above while an input runs.
  std::unique_ptr<InputWatchdog> watchdog_;
};

}  // namespace velmora::fuzz
