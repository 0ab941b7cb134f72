#include "tests/fuzz/slot_save_watch.h"

#include "engine/savedata/savemark.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "classes/file/gamepaths.h"
#include "engine/savedata/savemark.h"
#include "tests/fuzz/open_interposer.h"
#include "tests/fuzz/watched_places.h"

namespace velmora::fuzz {
namespace {

const char* const kReachingTags[] = {"lua",      "calllua", "callnative",  "file", "httpget",
                                     "httppost", "unison",  "openbrowser", "tag"};

constexpr int64_t kMebibyte = 1024 * 1024;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

SlotSaveWatch::SlotSaveWatch(const Limits& limits) : limits_(limits), game_(kSlotGame) {
  if (!game_.engine()) {
    startFinding_ = Found("the game did not start", "main.iet");
    return;
  }
  PrepareFolders();
  gameFolder_ = std::filesystem::canonical(".").string();
  canaries_ = std::make_unique<FileCanaries>(
      gameFolder_, std::vector<std::string>{"main.iet", kGamePicture, kProgramStandIn});
  for (const char* name : kReachingTags) engine().tagTable[name] = &CVelmora::TagUnknown;
  for (const char* name : kReachingTags)
    unknownLines_.push_back(std::string("[") + name + "] 未知のタグ、または未定義のマクロです。");
  game_.KeepLog();
  // A replay within 32 MiB of pixels rather than the engine's gigabyte: an input that
  // fills the budget (twice: it is loaded, saved and loaded again) stays well inside
  // the limits, and passing them tells of a fault.
  engine().saveData->replayBudgetLimit = int64_t{32} << 20;

  // The game's own save, as the engine's writer makes it, sets what a load holds. The
  // first one is not measured: the first frames drawn make the renderer's programs.
  game_.Tag("save", {{"file", "normal.dat"}});
  const std::string normal = ReadWhole(std::filesystem::path(kSaveFolder) / "normal.dat");
  const std::string archive = normal.size() > kSlotHeader.size() ? normal.substr(kSlotHeader.size()) : "";
  ReadSave(archive);
  game_.TakeLog();
  BeginInput();
  ReadSave(archive);
  if (meter_) normalHeldBytes_ = meter_->PeakBytes();
  startFinding_ = EndInput();
}

void SlotSaveWatch::BeginInput() {
  ArmOpenWatch([this](const std::string& path) { return MayOpen(path); });
  if (test::AllocationMeter::Available()) meter_ = std::make_unique<test::AllocationMeter>();
  start_ = std::chrono::steady_clock::now();
  processorStart_ = std::clock();
}

void SlotSaveWatch::ReadSave(const std::string& archive) {
  WriteFile(std::filesystem::path(kSaveFolder) / kSlotFile, kSlotHeader + archive);
  game_.Tag("load", {{"file", kSlotFile}, {"type", "0"}});
  for (int frame = 0; frame < 3; ++frame) {
    game_.RunFrames(1);
    engine().Draw();
  }
  // Whatever was loaded can be saved again and loaded once more.
  game_.Tag("save", {{"file", "again.dat"}});
  game_.Tag("load", {{"file", "again.dat"}});
  game_.RunFrames(1);
  engine().Draw();
}

Finding SlotSaveWatch::EndInput() {
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  const std::chrono::milliseconds worked(static_cast<int64_t>(std::clock() - processorStart_) * 1000 /
                                         CLOCKS_PER_SEC);
  const int64_t held = meter_ ? meter_->PeakBytes() - normalHeldBytes_ : 0;
  meter_.reset();
  DisarmOpenWatch();

  const std::string started = TakeStartedProgram();
  if (!started.empty()) return Found("a program was started", started);
  const std::string refused = TakeRefusedOpen();
  if (!refused.empty()) return Found("a file outside the game was opened", refused);
  for (const std::string& line : game_.TakeLog())
    for (const std::string& unknown : unknownLines_)
      if (line.find(unknown) != std::string::npos) return Found("a tag that reaches outside was run", line);
  if (engine().lua->DoString("assert(not host_ran, 'compiled')"))
    return Found("a script from outside the game was compiled", engine().lua->lastError);
  for (const auto& [name, blocks] : engine().scripts)
    if (!IsGameScriptName(name)) return Found("the engine holds a script from outside the game", name);
  const std::string changed = canaries_->FirstChanged();
  if (!changed.empty()) return Found("a file of the game folder was changed", changed);
  if (held > limits_.heldBytes)
    return Found("an input held too much memory",
                 std::to_string(held / kMebibyte) + " MiB beyond a normal load (at most " +
                     std::to_string(limits_.heldBytes / kMebibyte) + " MiB)");
  if (worked > limits_.processorTime)
    return Found("an input took too long", std::to_string(worked.count()) +
                                               " ms of processor time (at most " +
                                               std::to_string(limits_.processorTime.count()) + " ms)");
  if (took > limits_.time)
    return Found("an input took too long", std::to_string(took.count()) + " ms (at most " +
                                               std::to_string(limits_.time.count()) + " ms)");
  return "";
}

bool SlotSaveWatch::MayOpen(const std::string& path) const {
  // The key that tells the player's own saves lives in the user's data folder.
  return IsBelow(path, gameFolder_) || IsFolderOnTheWay(path, gameFolder_) || IsSystemFile(path) ||
         path == CSaveMark::KeyPath();
}

}  // namespace velmora::fuzz
