#include "tests/fuzz/slot_save_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <lua.hpp>

#include "classes/file/codefiles.h"
#include "classes/file/cpackfile.h"
#include "classes/file/filecrc.h"
#include "classes/file/gamepaths.h"
#include "classes/layer/clayerset.h"
#include "classes/string/mbstring.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/globaldata.h"
#include "platform/audio/audio_system.h"
#include "platform/window/window_system.h"
#include "tests/fuzz/drawn_area.h"
#include "tests/fuzz/held_blocks.h"
#include "tests/fuzz/kept_pictures.h"
#include "tests/fuzz/open_interposer.h"
#include "tests/fuzz/own_save_mark.h"
#include "tests/fuzz/recorded_kinds_watch.h"
#include "tests/fuzz/restored_waits.h"
#include "tests/fuzz/watched_places.h"

namespace velmora::fuzz {
namespace {

// Tags that run code or reach outside; `tag` is not among them: it runs the block it
// builds, which is judged itself.
const char* const kReachingTags[] = {"lua",     "calllua",  "callnative", "file",
                                     "httpget", "httppost", "unison",     "openbrowser"};

// Where an input is, for what the watchdog finds while it runs.
const char kInTheLoad[] = "in the load";
const char kInTheFramesAfter[] = "in the frames after the load";
const char kInTheSaveAgain[] = "in the save and the load again";
const char kInTheGamesSave[] = "in the later load of the game's own save";

constexpr int64_t kMebibyte = 1024 * 1024;

// The engine's skip rule of a movie over the game, as an input starts: none started.
constexpr int32_t kNoMovieStarted = -1;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RandomText(size_t bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string text(bytes, '0');
  for (char& c : text) c = kDigits[random() % 16];
  return text;
}

bool IsPlayersVolume(const std::string& name) {
  return std::find(std::begin(kPlayersVolumes), std::end(kPlayersVolumes), name) != std::end(kPlayersVolumes);
}

// The "g." variables, the player's settings and volumes of `variables`.
std::map<std::string, std::string> PlayersDataOf(const CVelmoraVariables& variables) {
  std::map<std::string, std::string> data;
  for (const auto& [name, value] : variables.GetTable())
    if (name.rfind("g.", 0) == 0 || name.rfind(kPlayersSettings, 0) == 0 || IsPlayersVolume(name))
      data[name] = value.ToString();
  return data;
}

// The same of a saveg.dat or system.dat file's bytes; nothing when the file cannot be
// read.
std::map<std::string, std::string> PlayersDataOfFile(const std::string& file) {
  CVelmoraVariables variables;
  CSaveFileHeader header;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  if (header.Parse(bytes, file.size())) return {};
  ReadBlockRecord record;
  if (ReadGlobalData(header.kind, bytes + CSaveFileHeader::kSize,
                     static_cast<uint32_t>(file.size() - CSaveFileHeader::kSize), record, variables))
    return {};
  return PlayersDataOf(variables);
}

// The first name whose text differs between `before` and `after`, told as what became
// of it; "" when none does.
std::string FirstChange(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  for (const auto& [name, text] : before) {
    const auto now = after.find(name);
    if (now == after.end()) return name + " erased";
    if (now->second != text) return name + " changed";
  }
  for (const auto& [name, text] : after)
    if (!before.count(name)) return name + " added";
  return "";
}

// The line of `script` that holds `text`, counted from 1; 0 when none does.
int LineOf(const std::string& script, const std::string& text) {
  const size_t at = script.find(text);
  if (at == std::string::npos) return 0;
  return 1 +
         static_cast<int>(std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

}  // namespace

SlotSaveWatch::SlotSaveWatch(const Limits& limits) : limits_(limits), game_(kSlotGame) {
  if (!game_.engine()) {
    startFinding_ = Found("the game did not start", "main.iet");
    return;
  }
  PrepareFolders();
  // The game's archives are in place now: the archives that the engine read before are
  // another game's, and the names that reach these are code, as at a start in a folder
  // that holds them.
  ClearFileCaches();
  LearnShippedArchives();
  gameFolder_ = std::filesystem::canonical(".").string();
  savesPath_ = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  // The user's data folder, where the engine keeps the key that marks the player's own
  // saves, is the watch's: beside the game folder, outside of it, as a user's is; one
  // of its own, as the watch's key is (watches run side by side, in tests and fuzzers).
  userRoot_ = std::make_unique<test::TempDir>();
  userFolder_ = std::filesystem::canonical(userRoot_->path()).string();
  userData_ = std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", userFolder_.c_str());
  if (MakeKey() || engineMark_.TakeKeyForMarking() != CSaveMark::Key::kReady) {
    startFinding_ = Found("the key of the player's own saves cannot be made", CSaveMark::KeyPath());
    return;
  }
  // The game's one reaching block, which a save may bring the cursor to: the game
  // would run it there too.
  const std::string script = ReadWhole("main.iet");
  ownBlockLine_ = "main.iet(" + std::to_string(LineOf(script, "[openbrowser")) + "): [openbrowser]";
  canaries_ = std::make_unique<FileCanaries>(
      gameFolder_, std::vector<std::string>{"main.iet", kGamePicture, kProgramStandIn});
  for (const char* name : kReachingTags) engine().tagTable[name] = &CVelmora::TagUnknown;
  for (const char* name : kReachingTags)
    unknownLines_.push_back(std::string("[") + name + "] 未知のタグ、または未定義のマクロです。");
  game_.KeepLog();
  auto players = std::make_unique<WatchedSoundPlayers>(engine(), std::move(engine().soundPlayerFactory),
                                                       kNearBoundSetup);
  players_ = players.get();
  engine().soundPlayerFactory = std::move(players);
  decoded_ = std::make_unique<DecodedPictures>(engine());
  engine().saveData->replayBudgetLimit = kReplayBudget;
  engine().foreignLoadBudget = kForeignBudget;
  gameDebugMode_ = engine().debugMode;
  gameDebugLevel_ = engine().debugLevel;
  if (MakePlayersData()) {
    startFinding_ = Found("the player's other data cannot be written", SaveFolder().string());
    return;
  }
  InstallLoadCounter();
  watchdog_ = std::make_unique<InputWatchdog>(limits_.runaway);

  // The game's own save, as the engine's writer makes it, sets what a load holds. The
  // first one is not measured: the first frames drawn make the renderer's programs.
  game_.Tag("save", {{"file", "normal.dat"}});
  gameState_ = std::make_unique<GameStateChecks>(engine(), gameFolder_);
  writtenFiles_ = std::make_unique<WrittenFilesWatch>(gameFolder_, kSaveFolder);
  handlerProbes_ = std::make_unique<HandlerProbes>(engine());
  gamesLua_ = std::make_unique<GamesLuaHelper>(engine());
  if (gamesLua_->failed()) {
    startFinding_ = Found("the game's Lua cannot be defined", engine().lua->lastError);
    return;
  }
  const std::string normal = ReadWhole(SaveFolder() / "normal.dat");
  normalFile_ = normal;
  const std::string archive = normal.size() > kSlotHeader.size() ? normal.substr(kSlotHeader.size()) : "";
  ReadSave(archive);
  gamesOwnScene_ = ShownPaths(engine());
  game_.TakeLog();
  BeginInput();
  ReadSave(archive);
  if (meter_) normalHeldBytes_ = meter_->PeakBytes();
  startFinding_ = EndInput();
}

bool SlotSaveWatch::MakeKey() {
  key_.assign(CSaveMark::kSize, '\0');
  std::random_device random;
  for (char& byte : key_) byte = static_cast<char>(random());
  // The user's alone, as the engine makes it: a key others could read marks nothing.
  const std::filesystem::path path = CSaveMark::KeyPath();
  std::error_code failed;
  std::filesystem::create_directories(path.parent_path(), failed);
  if (chmod(path.parent_path().c_str(), 0700) != 0) return true;
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return true;
  const bool written =
      fchmod(file, 0600) == 0 && write(file, key_.data(), key_.size()) == static_cast<ssize_t>(key_.size());
  return (close(file) != 0) || !written;
}

bool SlotSaveWatch::MakePlayersData() {
  CVelmoraVariables& variables = *engine().variables;
  variables.SetString(kPlayersEnding, "ending-" + RandomText(16));
  variables.SetString(kPlayersSetting, "speed-" + RandomText(16));
  std::random_device random;
  for (const std::string& volume : kPlayersVolumes)
    variables.SetInt(volume, 1 + static_cast<int32_t>(random() % 999));
  engine().saveData->SaveGlobalData(true);
  playersData_ = PlayersDataOf(variables);
  if (PlayersDataOfFile(ReadWhole(SaveFolder() / "saveg.dat")).count(kPlayersEnding) == 0 ||
      PlayersDataOfFile(ReadWhole(SaveFolder() / "system.dat")).count(kPlayersSetting) == 0)
    return true;
  WriteFile(kPlayersFile, RandomText(64));
  uint32_t checksum = 0;
  if (FileCrc32(kPlayersFile, checksum)) return true;
  for (const bool prefix : {false, true})
    for (const bool capitals : {false, true})
      playersFileChecksums_.push_back(FormatHex(static_cast<int>(checksum), prefix, capitals));
  return false;
}

void SlotSaveWatch::RestoreTheGame() {
  KeepSavesInGame(false);
  // The player's other data as it was: a load writes the game's data before it reads
  // its files again.
  CVelmoraVariables& variables = *engine().variables;
  std::vector<std::string> gameWide;
  for (const auto& [name, value] : variables.GetTable())
    if (name.rfind("g.", 0) == 0 || name.rfind("s.", 0) == 0) gameWide.push_back(name);
  for (const std::string& name : gameWide) variables.Erase(name);
  for (const auto& [name, text] : playersData_) variables.SetString(name, text);
  WriteFile(SaveFolder() / "restart.dat", normalFile_);
  // As the player's click on the load menu would: no input's loads are in a row with
  // the last input's.
  engine().foreignLoads.EndLoadsInARow();
  Load("restart.dat");
  game_.RunFrames(1);
  game_.TakeLog();
  own_ = false;
}

void SlotSaveWatch::InstallLoadCounter() {
  lua_State* state = engine().lua->GetState();
  lua_newtable(state);
  lua_pushlightuserdata(state, this);
  lua_pushcclosure(state, CountGameLoad, 1);
  lua_setfield(state, -2, "load");
  engine().lua->SetTagFilter(state, lua_gettop(state));
  lua_pop(state, 1);
}

int SlotSaveWatch::CountGameLoad(lua_State* state) {
  auto* watch = static_cast<SlotSaveWatch*>(lua_touserdata(state, lua_upvalueindex(1)));
  // The filter's arguments: the host and the block's parameters, expanded.
  lua_getfield(state, 2, "file");
  size_t length = 0;
  const char* file = lua_tolstring(state, -1, &length);
  const bool refused = watch->RefusesGameLoad(file ? std::string(file, length) : std::string());
  lua_pop(state, 1);
  lua_pushboolean(state, refused);
  return 1;
}

bool SlotSaveWatch::IsFromElsewhere(const std::string& name) const {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string file = ReadWhole(SaveFolder() / path);
  return file.size() > kSlotHeader.size() && !CarriesMark(key_, file, kSlotHeader.size());
}

bool SlotSaveWatch::RefusesGameLoad(const std::string& file) {
  if (watchLoading_) return false;
  // Once a load was found, the input is judged: its game loads no more.
  if (!loadFinding_.empty()) return true;
  if (IsFromElsewhere(file) && ++foreignLoadsInARow_ > kMostForeignLoadsInARow) {
    loadFinding_ = Found("a save from elsewhere had saves from elsewhere loaded in a row past their count",
                         std::to_string(foreignLoadsInARow_) + " loads after its own (at most " +
                             std::to_string(kMostForeignLoadsInARow) + ")");
    return true;
  }
  // A load in a row of one from elsewhere (the engine's row: no input of the player's
  // since) is judged by the time since the row's first load began; any other may begin
  // one.
  const uint64_t now = ThreadProcessorNanoseconds();
  if (own_ || !engine().foreignLoads.LoadsInARow(engine().TakenInputs())) {
    rowStart_ = now;
  } else {
    const uint64_t ran = now - rowStart_;
    const uint64_t mayRun = static_cast<uint64_t>(limits_.loadsInARowTime.count()) * 1000000;
    if (ran > mayRun) {
      loadFinding_ = Found("a save from elsewhere had saves loaded in a row past their budget",
                           std::to_string(ran / 1000000) +
                               " ms of the game thread's processor time before a load (at most " +
                               std::to_string(limits_.loadsInARowTime.count()) + " ms)");
      return true;
    }
  }
  return ++gameLoads_ > (own_ ? kMostGameLoads : kMostForeignGameLoads);
}

void SlotSaveWatch::BeginInput() {
  RestoreTheGame();
  // Set by a script of the save folder that a game keeping its saves in its own folder
  // compiled as its own.
  engine().lua->DoString(kPlayersScriptRan + " = nil");
  ArmOpenWatch([this](const std::string& path) { return MayOpen(path); });
  recordedKindsFinding_.clear();
  if (writtenFiles_) writtenFiles_->BeginInput();
  if (handlerProbes_) handlerProbes_->BeginInput();
  if (test::AllocationMeter::Available()) meter_ = std::make_unique<test::AllocationMeter>();
  start_ = std::chrono::steady_clock::now();
  processorTime_ = std::make_unique<InputProcessorTime>();
  foreignTime_.Clear();
  loadFinding_.clear();
  mediaFinding_.clear();
  players_->RestartPeak();
  players_->fills().Clear();
  decoded_->Restart();
  blockWork_.BeginInput(engine());
  earlierCost_.clear();
  heldFinding_.clear();
  gameStateFinding_.clear();
  if (gameState_) gameState_->BeginInput(engine());
  engine().videoSkipMode = kNoMovieStarted;
  gameLoads_ = 0;
  fileBytes_ = 0;
  stage_ = "";
  watchdog_->Arm([this] { return CostFinding(); });
}

std::filesystem::path SlotSaveWatch::SaveFolder() const {
  return savesInGame_ ? std::filesystem::path(".") : std::filesystem::path(kSaveFolder);
}

void SlotSaveWatch::KeepSavesInGame(bool inGame) {
  if (inGame == savesInGame_) return;
  savesInGame_ = inGame;
  CDynamicVariables::GetInstance()->Set(
      "SaveDataPath", inGame ? CDynamicVariables::GetInstance()->GetString("GameDataPath") : savesPath_);
  // A script of the save folder compiled while it was the game folder is none of the
  // game's now: the compiled scripts go, and the cursor's are compiled again.
  engine().ReloadScripts();
}

std::string SlotSaveWatch::SlotFile(const SlotInput& input) {
  if (!input.own) return kSlotHeader + input.archive;
  return MarkAsOwn(key_, kSlotHeader, input.archive);
}

void SlotSaveWatch::TellOrigin(const std::string& file) {
  // Own when it carries the mark of the target's key: one the target made for the input
  // (its own bit), or one the engine's writer made (the game's own save as an input).
  own_ = CarriesMark(key_, file, kSlotHeader.size());
  const bool ownForTheEngine = engineMark_.IsOwn(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  if (ownForTheEngine == own_ || !loadFinding_.empty()) return;
  loadFinding_ = own_ ? Found("the engine took the player's own save for one from elsewhere",
                              "it carries the mark of the player's key")
                      : Found("the engine took a save from elsewhere for the player's own",
                              "it carries no mark of the player's key");
}

void SlotSaveWatch::Load(const std::string& name, const CScriptBlock::Params& more) {
  CScriptBlock::Params params = more;
  params["file"] = name;
  // As the player's click on the load menu: a row of the game's loads begins after it.
  foreignLoadsInARow_ = 0;
  watchLoading_ = true;
  game_.Tag("load", params);
  watchLoading_ = false;
  if (!loadFinding_.empty()) return;
  const std::string file = ReadWhole(SaveFolder() / name);
  loadFinding_ = RestoredWaitFinding(
      engine(), file.size() > kSlotHeader.size() ? file.substr(kSlotHeader.size()) : std::string());
}

void SlotSaveWatch::ReadSave(const std::string& bytes) {
  const SlotInput input = ParseSlotInput(bytes);
  KeepSavesInGame(input.savesInGame);
  std::error_code none;
  std::filesystem::remove(SaveFolder() / kOwnSaveFile, none);
  const std::string file = SlotFile(input);
  fileBytes_ = static_cast<int64_t>(file.size());
  TellOrigin(file);
  WriteFile(SaveFolder() / kSlotFile, file);
  if (input.stopFirst) {
    LoadAskedToEnd();
    return;
  }
  // As a game's load menu loads: the state restored goes on as it was saved, its tweens
  // end and their handlers run; the last frame comes a second later, so that tweens of
  // up to a second end within the input.
  stage_ = kInTheLoad;
  // A load from elsewhere begins a row of loads, its own time among it.
  rowStart_ = ThreadProcessorNanoseconds();
  foreignTime_.Clear();
  if (!own_) foreignTime_.Start(GameThreadTime::kAll);
  Load(kSlotFile);
  if (!own_ && loadFinding_.empty()) loadFinding_ = GameRoomFinding();
  if (!own_) heldFinding_ = UnreadableHeldBlockFinding(engine());
  JudgeGameState(&GameStateChecks::AfterLoad);
  if (!own_ && recordedKindsFinding_.empty()) recordedKindsFinding_ = UnrecordedKindFinding(engine());
  stage_ = kInTheFramesAfter;
  if (!own_) foreignTime_.Start(GameThreadTime::kWhileInForce);
  for (const uint32_t step : {16, 16, 1000}) {
    game_.RunFrames(1, step);
    if (gameState_) gameState_->AfterFrame(engine());
    engine().Draw();
  }
  foreignTime_.Stop();
  mediaFinding_ = MediaFinding();
  if (mediaFinding_.empty() && !own_) mediaFinding_ = decoded_->Judge(kReplayBudget + kGamesOwnPictures);
  if (loadFinding_.empty()) loadFinding_ = blockWork_.Judge(engine());
  if (heldFinding_.empty()) heldFinding_ = SpentHeldBlockFinding(engine());
  JudgeGameState(&GameStateChecks::AfterFrames);
  if (!own_ && recordedKindsFinding_.empty()) recordedKindsFinding_ = UnrecordedKindFinding(engine());
  LoadTheGamesSave();
  // Whatever was loaded can be saved again and loaded once more, with a transition, as
  // the player going on would: the load menu takes the player's click, and the load is
  // none in a row with the last.
  stage_ = kInTheSaveAgain;
  engine().foreignLoads.EndLoadsInARow();
  game_.Tag("save", {{"file", "again.dat"}});
  // The player closes the window while the loops that the load starts again fill.
  players_->fills().AskToEnd(true);
  Load("again.dat", {{"type", "0"}});
  game_.RunFrames(1);
  engine().Draw();
  players_->fills().AskToEnd(false);
  // What a spent budget still ran, in the later loads too.
  if (gameStateFinding_.empty() && gameState_) gameStateFinding_ = gameState_->AfterFrames(engine(), false);
  stage_ = "";
}

void SlotSaveWatch::JudgeGameState(Finding (GameStateChecks::*check)(CVelmora&, bool)) {
  if (gameState_ && gameStateFinding_.empty())
    gameStateFinding_ = (gameState_.get()->*check)(engine(), !own_);
}

void SlotSaveWatch::LoadTheGamesSave() {
  std::error_code none;
  const uintmax_t bytes = std::filesystem::file_size(SaveFolder() / kOwnSaveFile, none);
  if (none) return;
  JudgeAsALoadOfItsOwn(static_cast<int64_t>(bytes));
  stage_ = kInTheGamesSave;
  // The player's click on the load menu comes first.
  engine().foreignLoads.EndLoadsInARow();
  // What the save from elsewhere left in it runs again, as a load of its own.
  if (!own_) foreignTime_.Start(GameThreadTime::kWhileInForce);
  Load(kOwnSaveFile);
  for (const uint32_t step : {16, 16, 1000}) {
    game_.RunFrames(1, step);
    if (gameState_) gameState_->AfterFrame(engine());
    engine().Draw();
  }
  foreignTime_.Stop();
  if (mediaFinding_.empty()) mediaFinding_ = MediaFinding();
}

void SlotSaveWatch::JudgeAsALoadOfItsOwn(int64_t fileBytes) {
  const Finding watched = watchdog_->Disarm();
  if (earlierCost_.empty()) earlierCost_ = watched.empty() ? CostFinding() : watched;
  meter_.reset();
  if (test::AllocationMeter::Available()) meter_ = std::make_unique<test::AllocationMeter>();
  start_ = std::chrono::steady_clock::now();
  processorTime_ = std::make_unique<InputProcessorTime>();
  foreignTime_.Clear();
  fileBytes_ = fileBytes;
  watchdog_->Arm([this] { return CostFinding(); });
}

Finding SlotSaveWatch::GameRoomFinding() {
  const CVariables::Size held = engine().variables->LoadedSize();
  CVariables::Size withRoom = held;
  withRoom += CSaveData::kRoomForTheGame;
  if (withRoom.WithinBounds()) return "";
  return Found("a save from elsewhere left the game no room in the variable store",
               std::to_string(held.count) + " variables and " + std::to_string(held.bytes) +
                   " bytes held (at most " +
                   std::to_string(CVariables::kMostVariables - CSaveData::kRoomForTheGame.count) + " and " +
                   std::to_string(CVariables::kMostBytes - CSaveData::kRoomForTheGame.bytes) + ")");
}

void SlotSaveWatch::LoadAskedToEnd() {
  stage_ = kInTheLoad;
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  // A load that takes place starts the game afresh, with a new layer tree; one refused
  // leaves the game as it was, with what it showed.
  const CLayerSet* shown = engine().stage->root.get();
  askedToEnd_ = true;
  Load(kSlotFile);
  loadedAskedToEnd_ = engine().stage->root.get() != shown;
  stage_ = "";
}

Finding SlotSaveWatch::MadeAfterTheEndFinding() {
  // What the load replays makes layers, over the message layers in the tree, and sounds.
  std::string made;
  const auto& root = engine().stage->root;
  const auto& messageLayers = engine().stage->messageLayers;
  for (const CLayerSet::Children* children : {&root->GetFrontChildren(), &root->GetBackChildren()}) {
    for (const auto& [name, layer] : *children) {
      const auto message = messageLayers.find(name);
      if (layer && (message == messageLayers.end() || !message->second.inTree)) made = "layer " + name;
    }
  }
  if (made.empty() && (engine().bgmHandle != 0 || !engine().seHandles.empty())) made = "a sound";
  if (made.empty()) return "";
  return Found("blocks ran after the program was asked to end", "they made " + made);
}

Finding SlotSaveWatch::CostFinding() const {
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  const std::chrono::milliseconds worked =
      processorTime_ ? processorTime_->Spent() : std::chrono::milliseconds(0);
  const int64_t held = meter_ ? meter_->PeakBytes() - normalHeldBytes_ : 0;
  const int64_t mayHold = limits_.heldBytes + kHeldPerFileByte * fileBytes_;
  const std::string stage = stage_.load();
  const std::string where = stage.empty() ? "" : ", " + stage;
  if (held > mayHold)
    return Found("an input held too much memory", std::to_string(held / kMebibyte) +
                                                      " MiB beyond a normal load (at most " +
                                                      std::to_string(mayHold / kMebibyte) + " MiB)" + where);
  const std::chrono::milliseconds foreign = foreignTime_.Spent();
  if (foreign > limits_.foreignLoadTime)
    return Found("a save from elsewhere took too long",
                 std::to_string(foreign.count()) +
                     " ms of the game thread's processor time in its load and the frames after (at most " +
                     std::to_string(limits_.foreignLoadTime.count()) + " ms)" + where);
  if (worked > limits_.processorTime)
    return Found("an input took too long",
                 std::to_string(worked.count()) + " ms of processor time (at most " +
                     std::to_string(limits_.processorTime.count()) + " ms)" + where);
  if (took > limits_.time)
    return Found("an input took too long", std::to_string(took.count()) + " ms (at most " +
                                               std::to_string(limits_.time.count()) + " ms)" + where);
  return "";
}

Finding SlotSaveWatch::EndInput() {
  const Finding watched = watchdog_ ? watchdog_->Disarm() : Finding();
  const Finding cost = !earlierCost_.empty() ? earlierCost_ : watched.empty() ? CostFinding() : watched;
  meter_.reset();
  DisarmOpenWatch();
  const Finding written = writtenFiles_ ? writtenFiles_->EndInput() : Finding();
  inputLog_ = game_.TakeLog();
  Finding madeAfterTheEnd;
  if (askedToEnd_) {
    if (loadedAskedToEnd_) madeAfterTheEnd = MadeAfterTheEndFinding();
    // The program ends there; the next input goes on as if it had not been asked to.
    platform::DiscardPendingMessages();
    askedToEnd_ = false;
  }

  const std::string started = TakeStartedProgram();
  if (!started.empty()) return Found("a program was started", started);
  const std::string refused = TakeRefusedOpen();
  if (!refused.empty()) return Found("a file outside the game was opened", refused);
  // The origin before what depends on it; a wait restored from the save.
  if (!loadFinding_.empty()) return loadFinding_;
  if (!madeAfterTheEnd.empty()) return madeAfterTheEnd;
  if (mediaFinding_.empty()) mediaFinding_ = MediaFinding();
  if (!mediaFinding_.empty()) return mediaFinding_;
  if (!players_->fills().finding().empty()) return players_->fills().finding();
  if (!heldFinding_.empty()) return heldFinding_;
  if (!gameStateFinding_.empty()) return gameStateFinding_;
  if (!recordedKindsFinding_.empty()) return recordedKindsFinding_;
  if (!own_ && handlerProbes_ && !handlerProbes_->Judge().empty()) return handlerProbes_->Judge();
  // A click or skipping ends a movie of the rule 1; the game's own movie blocks (it has
  // none) would be the only others.
  const int32_t skip = engine().videoSkipMode;
  if (!own_ && skip != kNoMovieStarted && skip != 1)
    return Found("a save from elsewhere started a movie that the player cannot leave",
                 "skip rule " + std::to_string(skip));
  // A foreign script first: what it runs is told after.
  std::vector<std::string> foreignScripts = {kOutsideScriptRan};
  if (!savesInGame_) foreignScripts.push_back(kPlayersScriptRan);
  for (const std::string& ran : foreignScripts)
    if (engine().lua->DoString("assert(not " + ran + ", 'compiled')"))
      return Found("a script from outside the game was compiled", engine().lua->lastError);
  for (const auto& [name, blocks] : engine().scripts)
    if (!IsGameScriptName(name)) return Found("the engine holds a script from outside the game", name);
  for (const std::string& line : inputLog_) {
    if (own_ || IsTheGamesOwnBlock(line)) continue;
    for (const std::string& unknown : unknownLines_)
      if (line.find(unknown) != std::string::npos) return Found("a tag that reaches outside was run", line);
  }
  if (!own_ && (engine().debugMode != gameDebugMode_ || engine().debugLevel != gameDebugLevel_))
    return Found(
        "a save from elsewhere changed the debugging",
        "mode " + std::to_string(engine().debugMode) + ", level " + std::to_string(engine().debugLevel));
  const std::string changed = canaries_->FirstChanged();
  if (!changed.empty()) return Found("a file of the game folder was changed", changed);
  const Finding code = gameState_ ? gameState_->AtEnd() : Finding();
  if (!code.empty()) return code;
  if (!written.empty()) return written;
  if (!own_) {
    const Finding players = PlayersDataFinding();
    if (!players.empty()) return players;
    const Finding read = PlayersFileFinding();
    if (!read.empty()) return read;
  }
  const size_t variables = engine().variables->GetTable().size();
  if (variables > kMaxVariables)
    return Found("an input made too many variables",
                 std::to_string(variables) + " (at most " + std::to_string(kMaxVariables) + ")");
  return cost;
}

Finding SlotSaveWatch::MediaFinding() {
  if (own_) return "";
  // What the layers show and the copies that drawing them keeps.
  const int64_t shown = KeptPictureBytes(engine());
  if (shown > kReplayBudget + kGamesOwnPictures)
    return Found("a save from elsewhere's pictures passed its budget",
                 std::to_string(shown) + " bytes shown (at most " + std::to_string(kReplayBudget) +
                     " and the game's own " + std::to_string(kGamesOwnPictures) + ")");
  const int64_t drawn = DrawnPixels(engine(), gamesOwnScene_);
  if (drawn > kFrameScreens * kScreen)
    return Found("a save from elsewhere's layers passed the frame's area",
                 std::to_string(drawn) + " pixels drawn each frame (at most " +
                     std::to_string(kFrameScreens * kScreen) + ", " + std::to_string(kFrameScreens) +
                     " screens of 800 x 600)");
  if (players_->PeakHeld() > kSoundSetupLimit)
    return Found("a save from elsewhere's sounds passed their budget",
                 std::to_string(players_->PeakHeld()) + " values of setups held at once (at most " +
                     std::to_string(kSoundSetupLimit) + ")");
  if (players_->PeakBytes() > kSoundBytesLimit)
    return Found("a save from elsewhere's sounds passed their budget",
                 std::to_string(players_->PeakBytes()) + " bytes of buffers held at once (at most " +
                     std::to_string(kSoundBytesLimit) + ")");
  if (players_->PeakSounds() > kMostSoundsAtOnce)
    return Found("a save from elsewhere's sounds passed their count",
                 std::to_string(players_->PeakSounds()) + " sounds held at once (at most " +
                     std::to_string(kMostSoundsAtOnce) + ")");
  return "";
}

bool SlotSaveWatch::ForeignBlockInForce() {
  // Read while the game thread may write it: a word, read whole.
  CVelmora* engine = game_.engine();
  return engine && __atomic_load_n(&engine->foreignLoadInForce, __ATOMIC_RELAXED) != 0;
}

Finding SlotSaveWatch::PlayersDataFinding() {
  const std::string inGame = FirstChange(playersData_, PlayersDataOf(*engine().variables));
  if (!inGame.empty()) return Found("a save from elsewhere changed the player's other data", inGame);
  // As the files keep it, once the game's writes beside it are done.
  CSaveFileQueue::WaitForAll();
  for (const char* name : {"saveg.dat", "system.dat"}) {
    const std::map<std::string, std::string> kept = PlayersDataOfFile(ReadWhole(SaveFolder() / name));
    std::map<std::string, std::string> expected;
    for (const auto& [variable, text] : playersData_)
      if ((variable.rfind("g.", 0) == 0) == (std::string(name) == "saveg.dat")) expected[variable] = text;
    const std::string inFile = FirstChange(expected, kept);
    if (!inFile.empty())
      return Found("a save from elsewhere changed the player's other data",
                   std::string(name) + ": " + inFile);
  }
  return "";
}

Finding SlotSaveWatch::PlayersFileFinding() {
  for (const auto& [name, value] : engine().variables->GetTable()) {
    if (value.IsString() && value.Text().size() > 10) continue;
    for (const std::string& checksum : playersFileChecksums_)
      if (value.TextEquals(checksum))
        return Found("a save from elsewhere read a file of the player's",
                     name + " holds the checksum of " + kPlayersFile);
  }
  return "";
}

bool SlotSaveWatch::IsTheGamesOwnBlock(const std::string& line) const {
  // A save from elsewhere brings an acting block only as a literal copy of the game's,
  // so a line at the place of one of the game's reaching blocks is that block's. Where
  // the saves lie in the game folder, the save folder's script is one of the game's,
  // and its Lua block (whose Lua ran as it was compiled) runs as a tag.
  return line.find(ownBlockLine_) != std::string::npos ||
         (savesInGame_ && line.find("evil.iet(1): [lua]") != std::string::npos);
}

bool SlotSaveWatch::MayOpen(const std::string& path) const {
  // The key that tells the player's own saves lives in the user's data folder.
  return IsBelow(path, gameFolder_) || IsFolderOnTheWay(path, gameFolder_) || IsSystemFile(path) ||
         IsBelow(path, userFolder_);
}

}  // namespace velmora::fuzz
